// A dynamic library bound at run time: the file-name rule, opening and symbols.
//
// Windows drops the current directory from the search path before the first open
// (SetDllDirectoryW(L"")); PATH still counts. The file name is UTF-8 text. The library stays loaded while the
// object lives: keep it longer than anything made from its code.
#pragma once

#include <string>

class ManLibrary {
 public:
#ifdef _WIN32
  static constexpr const char* SUFFIX = ".dll";
#else
  static constexpr const char* SUFFIX = ".so";
#endif

  // `name` unchanged when it contains `suffix` anywhere (case-sensitive), else with
  // `suffix` appended.
  static std::string fileName(const std::string& name, const char* suffix = SUFFIX);

  // Throws ManOsError "<fileName>: <system message>".
  explicit ManLibrary(const std::string& fileName);
  ManLibrary(const ManLibrary&) = delete;
  ManLibrary& operator=(const ManLibrary&) = delete;
  ~ManLibrary();

  // The address of an exported symbol; throws ManOsError "<name>: <system message>".
  void* symbol(const char* name) const;

 private:
  void* handle_;
};
