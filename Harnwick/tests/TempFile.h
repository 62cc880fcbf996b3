#ifndef HARNWICK_TESTS_TEMPFILE_H
#define HARNWICK_TESTS_TEMPFILE_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A file of the test's own with the given text, removed at the end of the scope.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    m_Path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/harnwick_test_XXXXXX";
    const int fd = mkstemp(m_Path.data());
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
  }
  ~TempFile() { unlink(m_Path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const char* path() const { return m_Path.c_str(); }

 private:
  std::string m_Path;
};

#endif
