/*
 * Allocates, fills and frees the message record with the C allocator. jms_new_msg creates one
 * property slot and a caller-chosen number of body slots, all null. The add functions fill these
 * slots in order and refuse once they are full. jms_free_msg releases the record and its two
 * arrays but not the borrowed texts.
 */
#include "jms_msg.h"

#include <cstdlib>

#include "jms_errors.h"

namespace {
constexpr const char* kUnit = ".\\jms_msg";
}  // namespace

jms_message* jms_new_msg(int32_t bodyCapacity) {
  // A negative capacity returns null without a diagnostic.
  if (bodyCapacity < 0) return nullptr;
  auto* message = static_cast<jms_message*>(std::malloc(sizeof(jms_message)));
  if (message == nullptr) {
    jms_diagnostic(kUnit, __LINE__, "malloc() failed. OOM?\n");
    return nullptr;
  }
  message->property_capacity = 1;
  message->property_count = 0;
  // calloc leaves the slot null, which jms_write_msg skips as no property.
  message->properties = static_cast<const char**>(std::calloc(1, sizeof(const char*)));
  if (message->properties == nullptr) {
    jms_diagnostic(kUnit, __LINE__, "calloc() failed for properties. OOM?\n");
    // Each failure frees everything allocated before it.
    std::free(message);
    return nullptr;
  }
  message->body_capacity = bodyCapacity;
  message->body_count = 0;
  // calloc(0) may return null; one slot more keeps null meaning "no memory".
  message->body_parts =
      static_cast<const char**>(std::calloc(static_cast<std::size_t>(bodyCapacity) + 1, sizeof(const char*)));
  if (message->body_parts == nullptr) {
    jms_diagnostic(kUnit, __LINE__, "calloc() failed for bodyparts. OOM?\n");
    std::free(message->properties);
    std::free(message);
    return nullptr;
  }
  return message;
}

void jms_free_msg(jms_message* message) {
  if (message == nullptr) return;
  // Only the slot arrays are freed; the texts in them belong to their callers.
  std::free(message->properties);
  std::free(message->body_parts);
  std::free(message);
}

bool jms_add_property(jms_message& message, const char* property) {
  // A full record keeps its slots, and the new text is not stored.
  if (message.property_count >= message.property_capacity) return false;
  message.properties[message.property_count++] = property;
  return true;
}

bool jms_add_body_part(jms_message& message, const char* part) {
  if (message.body_count >= message.body_capacity) return false;
  message.body_parts[message.body_count++] = part;
  return true;
}
