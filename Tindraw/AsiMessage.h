// The XML "ASI-message" of one push, written into the body parts of a
// message record. The record borrows the texts, which live as long as this.
#ifndef TINDRAW_ASI_MESSAGE_H
#define TINDRAW_ASI_MESSAGE_H

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "jms_msg.h"
#include "vorla.h"
#include "vorla_clock.h"

// The caller text as XML character data: the five reserved characters as
// entity references, bytes of 0x80 and above as character references (read
// as Latin-1) and control bytes that XML cannot carry as "?".
std::string vorla_escape_xml(std::string_view text);

class AsiMessage {
 public:
  // The number of body parts for these records, or -1 when the records are
  // unusable: a negative count, a null array, a negative property count, null
  // property arrays or a total beyond 32 bits.
  static int32_t bodyPartCount(int count, const vorla_faultstate* states);

  explicit AsiMessage(jms_message& message) : message_(message) {}
  AsiMessage(const AsiMessage&) = delete;
  AsiMessage& operator=(const AsiMessage&) = delete;

  // The header property: host, source, number of records and backup flag, at
  // most 1023 characters; long names are cut, never the four lines.
  void addHeader(const std::string& host, const std::string& source, int count, bool backup);
  // The message text; false when a record's descriptor is not one of the four.
  bool addBody(int count, const vorla_faultstate* states, const char* source, const std::string& host,
               bool backup, vorla_clock_reading now);

 private:
  void part(const char* literal);
  void text(std::string owned);
  void field(const char* bytes, std::size_t size);
  void number(int32_t value);

  jms_message& message_;
  // A deque keeps its elements in place as it grows.
  std::deque<std::string> texts_;
};

#endif
