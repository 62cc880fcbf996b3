// Windows only: the program's arguments as UTF-8 texts, for the start-up that reads them as
// main's. Windows' C runtime gives main its arguments in the ANSI code page, where a letter
// outside it becomes '?': a project folder so named would not be found. The program reads
// them as wide text (wmain) instead.
#pragma once

#ifdef _WIN32
#include <string>
#include <vector>

class ManArguments {
 public:
  ManArguments(int argc, const wchar_t* const* argv);
  ManArguments(const ManArguments&) = delete;
  ManArguments& operator=(const ManArguments&) = delete;

  // As main's argc and argv (which ends in a null pointer); the start-up may change both.
  int& count() { return count_; }
  char** values() { return values_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> values_;
  int count_;
};
#endif
