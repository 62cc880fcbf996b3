// Property files: any bytes either read into properties or fail with UtilException, and
// what was read writes back out as a file that reads the same.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Properties.h"
#include "UtilException.h"

namespace {

// One scratch file per process, removed at exit.
struct ScratchFile {
  const std::string path = "/tmp/zavo-fuzz-properties-" + std::to_string(getpid());
  ~ScratchFile() { std::remove(path.c_str()); }
};

std::string writeFile(const std::string& content) {
  static const ScratchFile scratch;
  std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
  out << content;
  return scratch.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  std::string text;
  try {
    text = Zavo::Util::Properties(writeFile(content)).toString();
  } catch (const Zavo::Util::UtilException&) {
    return 0;
  }
  try {
    if (Zavo::Util::Properties(writeFile(text)).toString() != text) std::abort();
  } catch (const Zavo::Util::UtilException&) {
    std::abort();
  }
  return 0;
}
