// A host program of Tindraw.dll that uses Windows Sockets itself: it starts
// them, loads the library, pushes, ends its own use of them, pushes again and
// unloads the library, which keeps its own start of them for the life of the
// process. Argument: the broker list. Exit code 0 when every step went as it
// should, else the number of the step that did not.

// Windows Sockets 2 before the rest of Windows.
#include <winsock2.h>

#include <windows.h>

#include <cstdio>

#include "vorla.h"

namespace {

int failed(int step, const char* what, const char* lastError) {
  std::printf("host step %d: %s (%s)\n", step, what, lastError);
  std::fflush(stdout);
  return step;
}

template <typename Function>
Function exported(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return failed(1, "usage: WinsockHost <brokers>", "");
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return failed(2, "the host's WSAStartup failed", "");
  const HMODULE library = ::LoadLibraryA(TINDRAW_LIBRARY);
  if (library == nullptr) return failed(3, "Tindraw could not be loaded", "");
  const auto init = exported<decltype(&vorla_init)>(library, "vorla_init");
  const auto push = exported<decltype(&vorla_push)>(library, "vorla_push");
  const auto lastError = exported<decltype(&vorla_getlasterror)>(library, "vorla_getlasterror");
  if (init == nullptr || push == nullptr || lastError == nullptr) return failed(4, "exports missing", "");
  // A second start of the library takes no second start of Windows Sockets.
  if (init(argv[1], nullptr, nullptr, 5) != 0 || init(argv[1], nullptr, nullptr, 5) != 0)
    return failed(5, "vorla_init failed", lastError());
  if (push(0, nullptr, "host") != 0) return failed(6, "first push failed", lastError());
  if (::WSACleanup() != 0) return failed(7, "the host's WSACleanup failed", "");
  if (push(0, nullptr, "host") != 0) return failed(8, "push after the host's WSACleanup failed", lastError());
  ::FreeLibrary(library);
  // Unloading calls nothing of Windows Sockets: the library's one start is still
  // there, and it is the last one.
  if (::WSACleanup() != 0)
    return failed(9, "Tindraw gave its start of Windows Sockets back when unloaded", "");
  if (::WSACleanup() == 0) return failed(10, "Tindraw took more than one start of Windows Sockets", "");
  if (::WSAGetLastError() != WSANOTINITIALISED) return failed(11, "unexpected WSACleanup error", "");
  return 0;
}
