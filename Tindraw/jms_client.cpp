/*
 * Keeps one process-wide client state and publishes a message record as an HTTP POST, moving
 * through a table of up to 16 brokers until one acknowledges. jms_init loads the credentials, test
 * mode and broker table through jms_parse_servers, which splits the list, picks a first slot from
 * the host name's hash and resolves it. jms_publish clears the error codes and runs
 * publishWithFailover. Each attempt resolves its slot when the transport holds another one,
 * connects, and lets jms_send_msg write the request through jms_write_msg and read the
 * acknowledgement. On failure, jms_publish records the broker tried last.
 */
#include "jms_client.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "jms_errors.h"
#include "tindraw_config.h"
#include "tindraw_text.h"

namespace {

constexpr const char* kUnit = ".\\jms_client";
constexpr int32_t kPortWithoutColon = 80;
constexpr const char* kFailover = "Failover ocurred, trying next broker.";

// Every function here reaches this through state(); jms_client_reset replaces it with a
// default-constructed value.
struct ClientState {
  std::string user = TINDRAW_JMS_DEFAULT_USER;
  std::string password = TINDRAW_JMS_DEFAULT_PASSWORD;
  bool testMode = false;
  // Set only after jms_init succeeds; a publish that finds it false runs jms_init again.
  bool started = false;
  jms_broker_table brokers;
  int brokerCount = 0;
  int current = 0;
  // The slot whose address the transport holds, -1 for none.
  int resolved = -1;
  // The slot the current publish tried last, -1 for none.
  int lastTried = -1;
  // The last non-null list given to jms_init, reused when a publish has to initialise again.
  std::optional<std::string> lastList;
};

// A function-local static, created on first use.
ClientState& state() {
  static ClientState client;
  return client;
}

jms_broker parseEntry(std::string_view entry) {
  constexpr std::string_view kScheme = "http://";
  if (entry.substr(0, kScheme.size()) == kScheme) entry.remove_prefix(kScheme.size());
  jms_broker broker;
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos) {
    broker.host = std::string(entry);
    broker.port = kPortWithoutColon;
    return broker;
  }
  broker.host = std::string(entry.substr(0, colon));
  const std::string digits(entry.substr(colon + 1));
  errno = 0;
  // Base 0 reads "0x1F90" as hex and "010" as octal 8. Text with no digits gives port 0, because
  // the end pointer is not checked.
  const long port = std::strtol(digits.c_str(), nullptr, 0);
  // Out of range stays out of range, so that resolving refuses it.
  broker.port = (errno == ERANGE || port > INT32_MAX || port < INT32_MIN) ? -1 : static_cast<int32_t>(port);
  return broker;
}

// Resolves a slot's broker and remembers that the transport now holds it.
int resolveSlot(int slot) {
  ClientState& client = state();
  // Set before resolving, so a name the name service does not know still names this broker in the
  // failure reason.
  client.lastTried = slot;
  if (jms_resolve_broker(client.brokers[slot].host.c_str(), client.brokers[slot].port) != 0) return 1;
  // Only a successful resolve moves resolved, so a slot that failed is resolved again on its next
  // attempt.
  client.resolved = slot;
  return 0;
}

// One attempt with the current broker.
int attempt(const jms_message& message, const char* topic, jms_timeout timeout) {
  ClientState& client = state();
  client.lastTried = client.current;
  // Until the broker tells otherwise.
  jms_record_answer("no answer");
  // Resolving is skipped when the transport already holds this slot's address.
  if (client.resolved != client.current && resolveSlot(client.current) != 0) return 1;
  const jms_socket socket = jms_connect(timeout);
  if (socket == kNoSocket) return 1;
  // jms_send_msg closes the socket whatever the outcome.
  return jms_send_msg(message, socket, topic, timeout);
}

// Every broker of the table in turn, from the current one, until one acknowledges: 0 or 1.
int publishWithFailover(const jms_message& message, const char* topic, jms_timeout timeout) {
  ClientState& client = state();
  if (!client.started) {
    // This is a copy because jms_init assigns lastList from the pointer it receives; without the
    // copy it would read the string it is overwriting.
    const std::optional<std::string> list = client.lastList;
    if (jms_init(list ? list->c_str() : nullptr, nullptr, nullptr) != 0) return 1;
  }
  if (attempt(message, topic, timeout) == 0) return 0;
  // Every failed attempt moves on, so that one broker down loses no alarm.
  jms_diagnostic(kUnit, __LINE__, kFailover);
  // Suppose current is 3 and every broker fails. The loop then tries slots 4 to 15 and 0 to 2,
  // skipping empty slots. At step 16 current is back at 3 and the loop ends.
  for (int step = 1; step <= kBrokerSlots; ++step) {
    client.current = (client.current + 1) % kBrokerSlots;
    if (step == kBrokerSlots) break;
    if (client.brokers[client.current].host.empty()) continue;
    if (attempt(message, topic, timeout) == 0) return 0;
    jms_diagnostic(kUnit, __LINE__, kFailover);
  }
  jms_diagnostic(kUnit, __LINE__, "Tried all available brokers.");
  return 1;
}

void print(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
}

}  // namespace

int jms_split_servers(const char* brokerList, jms_broker_table& table) {
  // Cleared first so that no slot from an earlier list survives.
  table = jms_broker_table{};
  int count = 0;
  std::string_view rest = brokerList != nullptr ? brokerList : "";
  // Entries after the 16th are ignored.
  while (count < kBrokerSlots) {
    const std::size_t comma = rest.find(',');
    // substr with npos takes the rest of the text, so the last entry needs no comma.
    jms_broker broker = parseEntry(rest.substr(0, comma));
    // Entries with an empty host are dropped: "a,,b" and "a,:80,b" each fill two slots.
    if (!broker.host.empty()) table[count++] = std::move(broker);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return count;
}

uint32_t jms_hash_string(const char* text) {
  uint32_t hash = 0;
  // text must not be null; it is read up to its terminator.
  for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0; ++byte) {
    hash = (hash << 4) + *byte;
    const uint32_t high = hash & 0xF0000000u;
    // Folds the top four bits into bits 4 to 7 and then clears them, so the hash stays below 2^28.
    if (high != 0) hash ^= high >> 24;
    hash &= ~high;
  }
  return hash;
}

const char* jms_environment_servers() {
  const char* list = tindraw_env("JMS_SERVERS");
  return list != nullptr && std::strcmp(list, "JMS_SERVERS=") != 0 ? list : nullptr;
}

int jms_parse_servers(const char* brokerList) {
  ClientState& client = state();
  const char* environment = jms_environment_servers();
  std::string source;
  // JMS_SERVERS takes precedence over the argument, and the argument over the built-in list.
  if (environment != nullptr) {
    source = environment;
  } else {
    source = brokerList != nullptr ? brokerList : TINDRAW_DEFAULT_BROKER_LIST;
  }
  jms_broker_table table;
  int count = jms_split_servers(source.c_str(), table);
  // A list with no usable entry falls back to the built-in list.
  if (count == 0) count = jms_split_servers(TINDRAW_DEFAULT_BROKER_LIST, table);
  client.brokers = std::move(table);
  client.brokerCount = count;
  // The table has changed, so the address the transport holds may no longer match its slot.
  client.resolved = -1;
  // Hashing the host name spreads hosts over the brokers. With 4 brokers, a hash of 10 starts at
  // slot 2 and tries 3, 0 and 1 next.
  const int first = static_cast<int>(jms_hash_string(jms_get_hostname()) % static_cast<uint32_t>(count));
  client.current = first;
  // One broker the name service does not know does not stop the client.
  for (int step = 0; step < count; ++step) {
    const int slot = (first + step) % count;
    if (resolveSlot(slot) == 0) {
      client.current = slot;
      return 0;
    }
  }
  return 1;
}

int jms_init(const char* brokerList, const char* user, const char* password) {
  ClientState& client = state();
  // Cleared first, so a failed call leaves the next publish to initialise again.
  client.started = false;
  if (brokerList != nullptr) client.lastList = std::string(brokerList);
  // Environment values take precedence over arguments; a null argument keeps the current value.
  if (const char* value = tindraw_env("JMS_USER")) {
    client.user = value;
  } else if (user != nullptr) {
    client.user = user;
  }
  if (const char* value = tindraw_env("JMS_PASSWORD")) {
    client.password = value;
  } else if (password != nullptr) {
    client.password = password;
  }
  // Test mode is only switched on here; only jms_client_reset turns it off, so the banner prints
  // once.
  if (!client.testMode && tindraw_env_is_on("JMS_TEST_MODE")) {
    std::printf("\n**** JMS_TEST_MODE is ON ****\n\n");
    std::fflush(stdout);
    client.testMode = true;
  }
  if (jms_check_winsock() != 0) return 1;
  if (jms_parse_servers(brokerList) != 0) return 1;
  client.started = true;
  return 0;
}

int jms_publish(const jms_message& message, const char* topic, jms_timeout timeout) {
  ClientState& client = state();
  jms_clear_codes();
  // Cleared so that a failure before any broker was tried records no reason.
  client.lastTried = -1;
  if (publishWithFailover(message, topic, timeout) == 0) return 0;
  if (client.lastTried >= 0) {
    const jms_broker& broker = client.brokers[client.lastTried];
    // For example, "broker a:8080: no answer".
    jms_record_reason(broker.host + ":" + std::to_string(broker.port));
  }
  return 1;
}

int jms_send_msg(const jms_message& message, jms_socket socket, const char* topic, jms_timeout timeout) {
  // Building the request can run out of memory.
  jms_socket_guard connection(socket);
  // Sending and the reply share one time-out.
  const jms_deadline deadline = jms_deadline_after(timeout);
  int result = 0;
  if (jms_write_msg(socket, message, topic, deadline) != 0) {
    jms_diagnostic(kUnit, __LINE__, "jms_write_msg() failed.");
    result = 1;
  }
  // The acknowledgement is read even after a failed write. Any failing step, the close included,
  // makes the result 1.
  if (jms_read_ack(socket, deadline) != 0) result = 1;
  if (connection.close() != 0) {
    jms_report_close_failure();
    result = 1;
  }
  return result;
}

int jms_write_msg(jms_socket socket, const jms_message& message, const char* topic, jms_deadline deadline) {
  const ClientState& client = state();
  // Line breaks are removed so that the user, password and topic cannot add header lines to the
  // request.
  const std::string user = tindraw_without_line_breaks(client.user);
  const std::string password = tindraw_without_line_breaks(client.password);
  const std::string destination = tindraw_without_line_breaks(topic != nullptr ? topic : "");
  int64_t contentLength = 0;
  // Counts the same non-null slots that are later added as buffers, so the length matches the body
  // bytes sent.
  for (int32_t i = 0; i < message.body_capacity; ++i) {
    if (message.body_parts[i] != nullptr)
      contentLength += static_cast<int64_t>(std::strlen(message.body_parts[i]));
  }
  char lengthLine[64];
  std::snprintf(lengthLine, sizeof lengthLine, "Content-length: %lld\r\n\r\n",
                static_cast<long long>(contentLength));

  std::vector<jms_buffer> buffers;
  buffers.reserve(static_cast<std::size_t>(message.body_capacity) + 2 * message.property_capacity + 8);
  // Null and empty texts add no buffer.
  const auto add = [&buffers](const char* text) {
    if (text != nullptr && text[0] != '\0') buffers.push_back({text, std::strlen(text)});
  };
  add("POST /ZAVO HTTP/1.0\r\nContent-type: text/plain\r\nX-JMS-Version: jmshttp/1.0\r\n"
      "X-JMS-Action: push-msg\r\nX-JMS-MessageType: text\r\nX-JMS-Priority: 9\r\nX-JMS-User: ");
  add(user.c_str());
  add("\r\nX-JMS-Password: ");
  // The password buffer goes at this index. With an empty password nothing is added here, so the
  // index points at the next text, and the test below keeps that text from being masked.
  const std::size_t passwordIndex = buffers.size();
  add(password.c_str());
  add("\r\nX-JMS-DestinationTopic: ");
  add(destination.c_str());
  add("\r\n");
  for (int32_t i = 0; i < message.property_capacity; ++i) {
    // An empty property would end the head early.
    if (message.properties[i] == nullptr || message.properties[i][0] == '\0') continue;
    add(message.properties[i]);
    add("\r\n");
  }
  add(lengthLine);
  for (int32_t i = 0; i < message.body_capacity; ++i) add(message.body_parts[i]);

  if (client.testMode) {
    // Prints the request as it is sent, with the password replaced by the same number of
    // asterisks.
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      if (i == passwordIndex && !password.empty()) {
        const std::string masked(password.size(), '*');
        print(masked.data(), masked.size());
      } else {
        print(buffers[i].data, buffers[i].length);
      }
    }
    std::fflush(stdout);
  }

  std::size_t next = 0;
  while (next < buffers.size()) {
    // sendSome may send only part of the list.
    int64_t sent = jms_sock::sendSome(socket, buffers.data() + next, buffers.size() - next);
    if (sent < 0 && !jms_sock::wouldBlock(jms_sock::lastError())) return -1;
    // When nothing was sent (would block, interrupted or zero bytes), this waits for the socket to
    // be writable within what is left of the deadline, then tries again.
    if (sent <= 0) {
      if (jms_wait_socket(socket, jms_remaining_ms(deadline), false) != 0) return -1;
      continue;
    }
    // Drops fully sent buffers and trims the partly sent one. With lengths 10 and 20 and 15 bytes
    // sent, the first buffer is dropped and the second starts 5 bytes in with 15 left.
    while (next < buffers.size() && static_cast<uint64_t>(sent) >= buffers[next].length) {
      sent -= static_cast<int64_t>(buffers[next].length);
      ++next;
    }
    if (next < buffers.size()) {
      buffers[next].data += sent;
      buffers[next].length -= static_cast<std::size_t>(sent);
    }
  }
  return 0;
}

bool jms_test_mode() {
  return state().testMode;
}

const jms_broker_table& jms_brokers() {
  return state().brokers;
}

int jms_broker_count() {
  return state().brokerCount;
}

int jms_current_broker() {
  return state().current;
}

void jms_client_reset() {
  // This also forgets the broker table, the credentials and test mode.
  state() = ClientState{};
  jms_transport_reset();
  jms_clear_codes();
  jms_diagnostics().clear();
}
