#include "SystemMessage.h"

#ifdef _WIN32
#include <windows.h>

namespace ManOs {

std::string systemMessage(unsigned long code) {
  char text[128 + 1] = {0};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text - 1, nullptr);
  return std::string(text, length);
}

}  // namespace ManOs
#endif
