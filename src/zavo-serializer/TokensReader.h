#ifndef ZAVO_SERIALIZER_TOKENSREADER_H
#define ZAVO_SERIALIZER_TOKENSREADER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Zavo {
namespace Serializer {

// Cuts a text into the tokens that end at a separator, in place in its own copy of the text.
// Works on the text's bytes: a zero byte is an ordinary character of a token.
class TokensReader {
 public:
  TokensReader(const std::string& text, char separator);
  TokensReader(const TokensReader&) = delete;
  TokensReader& operator=(const TokensReader&) = delete;

  bool hasNext() const { return position_ < length_; }
  // The next token, zero-terminated, valid while the reader lives.
  char* next();
  // The same token with its exact length, zero bytes inside it included.
  std::string_view nextToken();
  // Bytes not read yet: no more tokens than this are left.
  uint32_t remaining() const { return length_ - position_; }

 private:
  char separator_;
  uint32_t position_;
  uint32_t length_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace Serializer
}  // namespace Zavo

#endif
