#ifndef ZAVO_UTIL_BASE64DECODER_H
#define ZAVO_UTIL_BASE64DECODER_H

#include <string>
#include <vector>

namespace Zavo {
namespace Util {
namespace Base64Decoder {

// Standard alphabet, "=" padding, no line breaks.
std::string encodeBase64(const std::vector<signed char>& bytes);

// Appends the decoded bytes to out. Decoding stops quietly at the first "=" or character
// outside the alphabet; a final group of k < 4 characters gives k - 1 bytes.
void decodeBase64(const std::string& text, std::vector<signed char>& out);

}  // namespace Base64Decoder
}  // namespace Util
}  // namespace Zavo

#endif
