// A file of the fuzz input's bytes, one per process, removed at exit.
#ifndef ZAVO_FUZZ_SCRATCHFILE_H
#define ZAVO_FUZZ_SCRATCHFILE_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

class ScratchFile {
 public:
  explicit ScratchFile(const char* name)
      : m_Path("/tmp/zavo-fuzz-" + std::string(name) + "-" + std::to_string(getpid())) {}
  ~ScratchFile() { std::remove(m_Path.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Replaces the file's content with the input; returns its path.
  const std::string& write(const uint8_t* data, size_t size) const {
    std::ofstream out(m_Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return m_Path;
  }

 private:
  const std::string m_Path;
};

#endif
