/*
 * Opens a library with LoadLibraryW or dlopen, looks up its symbols and closes it in the
 * destructor. Every failure becomes a ManOsError carrying the system's own text.
 */
#include "ManLibrary.h"

#include "ManOsError.h"

#ifdef _WIN32
#include <windows.h>

#include "ManPaths.h"
#include "SystemMessage.h"
#else
#include <dlfcn.h>
#endif

namespace {

#ifndef _WIN32
// dlerror's text, without the file name that it puts in front for a failed open.
std::string dlMessage(const std::string& fileName) {
  // dlerror hands back the last error once and then clears it; a null result gives "unknown
  // error".
  const char* text = dlerror();
  std::string message = text ? text : "unknown error";
  const std::string prefix = fileName + ": ";
  // With "libx.so" and the message "libx.so: some reason", only "some reason" is kept.
  if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
  return message;
}
#endif

}  // namespace

std::string ManLibrary::fileName(const std::string& name, const char* suffix) {
  // For example, "plugin" becomes "plugin.so", while "plugin.so.1" stays as it is because the
  // suffix appears somewhere in it.
  return name.find(suffix) == std::string::npos ? name + suffix : name;
}

ManLibrary::ManLibrary(const std::string& fileName) {
#ifdef _WIN32
  // A function-local static, so SetDllDirectoryW runs only once, at the first open by any
  // instance.
  static const bool noCurrentDirectory = SetDllDirectoryW(L"") != 0;
  (void)noCurrentDirectory;
  handle_ = LoadLibraryW(ManOs::nativePath(fileName).c_str());
  if (!handle_) throw ManOsError(fileName, ManOs::systemMessage(GetLastError()));
#else
  // RTLD_NOW resolves every symbol at once, so an unresolved one fails here instead of at a later
  // call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
  handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw ManOsError(fileName, dlMessage(fileName));
#endif
}

ManLibrary::~ManLibrary() {
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

void* ManLibrary::symbol(const char* name) const {
#ifdef _WIN32
  FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), name);
  if (!address) throw ManOsError(name, ManOs::systemMessage(GetLastError()));
  return reinterpret_cast<void*>(address);
#else
  // Clears any earlier error, so that dlMessage reads the error from this lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) throw ManOsError(name, dlMessage(name));
  return address;
#endif
}
