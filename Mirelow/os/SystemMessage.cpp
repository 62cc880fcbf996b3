#include "SystemMessage.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>

namespace ManOs {

// The whole text is asked for: into a fixed buffer, a text that does not fit comes back empty.
std::string systemMessage(unsigned long code, std::size_t longest) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text != nullptr ? text : "", text != nullptr ? std::min<std::size_t>(length, longest) : 0);
  LocalFree(text);
  return message;
}

}  // namespace ManOs
#endif
