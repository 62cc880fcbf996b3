/*
 * POSIX forms of the test system helpers: setenv and unsetenv for variables, a count of entries in
 * /proc/self/fd, and dlopen, dlsym and dlclose for run-time loading.
 */
#include <dirent.h>
#include <dlfcn.h>

#include <cstdlib>

#include "TestSystem.h"
#include "TindrawFixture.h"

namespace tindraw_test {

void setVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

// Returns 0 when /proc/self/fd cannot be opened.
int openDescriptors() {
  int count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(folder)) {
      // Skipping . and .. leaves the descriptors open while the folder is read, the one opendir
      // holds included.
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(folder);
  }
  return count;
}

LoadedLibrary::LoadedLibrary(const std::string& path)
    : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) error_ = ::dlerror();
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* LoadedLibrary::symbol(const char* name) const {
  return ::dlsym(handle_, name);
}

}  // namespace tindraw_test
