// What the tests need of the operating system, one form for POSIX and Windows
// (TestSystemPosix.cpp, TestSystemWindows.cpp).
#ifndef TINDRAW_TESTS_TEST_SYSTEM_H
#define TINDRAW_TESTS_TEST_SYSTEM_H

#include <optional>
#include <string>

namespace tindraw_test {

// Sets an environment variable of the process, or removes it (nullopt).
void setVariable(const std::string& name, const std::optional<std::string>& value);

// A shared library loaded at run time, unloaded with the object.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // The system's reason when loading failed.
  const std::string& error() const { return error_; }
  // The address of an exported function, or nullptr.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace tindraw_test

#endif
