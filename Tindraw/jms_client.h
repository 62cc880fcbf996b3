// The message client: publishes text messages to topics of the alarm
// service's brokers as HTTP/1.0 POST requests, with failover over a table
// of up to 16 brokers.
#ifndef TINDRAW_JMS_CLIENT_H
#define TINDRAW_JMS_CLIENT_H

#include <array>
#include <cstdint>
#include <string>

#include "jms_msg.h"
#include "jms_socket.h"
#include "jms_transport.h"

struct jms_broker {
  std::string host;
  int32_t port = 0;
};

constexpr int kBrokerSlots = 16;
using jms_broker_table = std::array<jms_broker, kBrokerSlots>;

// 0 started, 1 failed. Null arguments keep the environment's or the
// current values; a null list reuses the built-in one.
int jms_init(const char* brokerList, const char* user, const char* password);
// 0 when one broker acknowledged the message, 1 otherwise.
int jms_publish(const jms_message& message, const char* topic, jms_timeout timeout);
// The environment's broker list: null when JMS_SERVERS is unset or holds
// only its placeholder "JMS_SERVERS=".
const char* jms_environment_servers();
// Loads the broker table (the environment's JMS_SERVERS first) and chooses
// and resolves the first broker: 0, or 1 when no broker can be resolved.
int jms_parse_servers(const char* brokerList);
// Splits "[http://]host[:port],..." into the slots, skipping empty entries:
// the number of entries (at most 16). The table is cleared first.
int jms_split_servers(const char* brokerList, jms_broker_table& table);
// The System V ELF symbol hash.
uint32_t jms_hash_string(const char* text);
// Sends the request, reads the reply and closes the socket: 0 or 1.
int jms_send_msg(const jms_message& message, jms_socket socket, const char* topic, jms_timeout timeout);
// Sends every byte of the request before the deadline: 0 or -1.
int jms_write_msg(jms_socket socket, const jms_message& message, const char* topic, jms_deadline deadline);

// Requests and replies are printed on standard output.
bool jms_test_mode();

// What tests look at.
const jms_broker_table& jms_brokers();
int jms_broker_count();
int jms_current_broker();

// Back to the state at load.
void jms_client_reset();

#endif
