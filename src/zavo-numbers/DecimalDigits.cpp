/*
 * Parses a text as plain decimal digits into a uint64_t no larger than a caller's bound.
 * std::from_chars does the digit work, and the C-string overload only screens out null before
 * forwarding.
 */
#include "DecimalDigits.h"

#include <charconv>
#include <system_error>

namespace DecimalDigits {

Reading read(std::string_view text, uint64_t most, uint64_t& value) {
  const char* const first = text.data();
  const char* const last = first + text.size();
  // from_chars takes neither blanks nor a '+', nor a '-' into an unsigned number.
  uint64_t number = 0;
  const std::from_chars_result result = std::from_chars(first, last, number, 10);
  // A partial parse such as "12x" leaves ptr short of last, so it is no number rather than 12.
  if (result.ptr == first || result.ptr != last) return Reading::NoNumber;
  // "99999999999999999999" is all digits, so ptr reaches last with result_out_of_range and reads
  // as Above.
  if (result.ec == std::errc::result_out_of_range || number > most) return Reading::Above;
  value = number;
  return Reading::Number;
}

Reading read(const char* text, uint64_t most, uint64_t& value) {
  if (text == nullptr) return Reading::NoNumber;
  return read(std::string_view(text), most, value);
}

}  // namespace DecimalDigits
