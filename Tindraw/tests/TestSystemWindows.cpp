#include <windows.h>

#include <cstdlib>

#include "TestSystem.h"
#include "TindrawFixture.h"

namespace tindraw_test {

// The C runtime's environment, which getenv reads (an empty value removes the variable).
void setVariable(const std::string& name, const std::optional<std::string>& value) {
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

// Windows counts sockets, files and every other object among the process's handles.
int openDescriptors() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
}

LoadedLibrary::LoadedLibrary(const std::string& path) : handle_(::LoadLibraryA(path.c_str())) {
  if (handle_ == nullptr) error_ = "LoadLibrary failed with error " + std::to_string(::GetLastError());
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace tindraw_test
