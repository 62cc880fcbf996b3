// The message record handed to the message client: one header property slot
// and the body parts whose concatenation is the message text. The texts are
// borrowed and must outlive the publish.
#ifndef TINDRAW_JMS_MSG_H
#define TINDRAW_JMS_MSG_H

#include <cstdint>
#include <memory>

struct jms_message {
  int32_t property_capacity;
  int32_t property_count;
  const char** properties;
  int32_t body_capacity;
  int32_t body_count;
  const char** body_parts;
};

// A record with one empty property slot and bodyCapacity empty body slots,
// or null (with a diagnostic text) when memory runs out or the capacity is
// negative.
jms_message* jms_new_msg(int32_t bodyCapacity);
void jms_free_msg(jms_message* message);

struct jms_message_deleter {
  void operator()(jms_message* message) const { jms_free_msg(message); }
};
using jms_message_ptr = std::unique_ptr<jms_message, jms_message_deleter>;

// Fills the next free slot; false when all slots are taken.
bool jms_add_property(jms_message& message, const char* property);
bool jms_add_body_part(jms_message& message, const char* part);

#endif
