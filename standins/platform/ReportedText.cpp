/*
 * Renders text for reports: each byte outside 0x20..0x7E becomes \xHH, so a tab gives \x09.
 */
#include "ReportedText.hxx"

#include <cstdio>

std::string reportedText(const std::string& text) {
  constexpr size_t kReportedMaxLength = 512;
  std::string out;
  // The cap counts input bytes, so the output can reach four times 512.
  for (size_t i = 0; i < text.size() && i < kReportedMaxLength; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte > 0x7E) {
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02X", byte);
      out += hex;
    } else {
      out += static_cast<char>(byte);
    }
  }
  if (text.size() > kReportedMaxLength) out += "...";
  return out;
}
