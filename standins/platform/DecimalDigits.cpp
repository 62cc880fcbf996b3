#include "DecimalDigits.hxx"

#include <charconv>
#include <cstring>
#include <system_error>

namespace DecimalDigits {

Reading read(const char* text, uint64_t most, uint64_t& value) {
  if (text == nullptr) return Reading::NoNumber;
  const char* last = text + std::strlen(text);
  // from_chars takes neither blanks nor a '+', nor a '-' into an unsigned number.
  uint64_t number = 0;
  const std::from_chars_result result = std::from_chars(text, last, number, 10);
  if (result.ptr == text || result.ptr != last) return Reading::NoNumber;
  if (result.ec == std::errc::result_out_of_range || number > most) return Reading::Above;
  value = number;
  return Reading::Number;
}

}  // namespace DecimalDigits
