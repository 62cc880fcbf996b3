/*
 * Copies the text into an owned buffer with an extra terminator. nextToken then searches from
 * position_ for the separator, overwrites it with a zero byte so the token ends in place, and
 * moves past it. Example: "a\n\nb" yields "a", "" and "b".
 */
#include "TokensReader.h"

#include <cstring>
#include <limits>

#include "SerializerException.h"

namespace Zavo {
namespace Serializer {

TokensReader::TokensReader(const std::string& text, char separator)
    : separator_(separator), position_(0), length_(0) {
  // Positions and lengths are held in uint32_t, so a longer text is refused.
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw SerializerException("Data is too long");
  length_ = static_cast<uint32_t>(text.size());
  buffer_.reset(new char[text.size() + 1]);
  std::memcpy(buffer_.get(), text.data(), text.size());
  buffer_[length_] = '\0';
}

std::string_view TokensReader::nextToken() {
  if (!hasNext()) throw SerializerException("TokensReader::next(): Out of range");
  char* const start = buffer_.get() + position_;
  char* const found = static_cast<char*>(std::memchr(start, separator_, length_ - position_));
  // A last token with no separator after it runs to the end of the text, and the reader is then
  // empty.
  if (found == nullptr) {
    position_ = length_;
    return std::string_view(start, buffer_.get() + length_ - start);
  }
  *found = '\0';
  position_ = static_cast<uint32_t>(found - buffer_.get()) + 1;
  return std::string_view(start, found - start);
}

char* TokensReader::next() {
  // The token lies in our own writable buffer.
  return const_cast<char*>(nextToken().data());
}

}  // namespace Serializer
}  // namespace Zavo
