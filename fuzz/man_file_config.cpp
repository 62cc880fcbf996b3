// Configuration files of the managers: any bytes are read, then every section
// and item is walked until the end of the list.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ManFileConfig.h"

namespace {

// One scratch file per process, removed at exit.
struct ScratchFile {
  const std::string path = "/tmp/zavo-fuzz-manfileconfig-" + std::to_string(getpid());
  ~ScratchFile() { std::remove(path.c_str()); }
};

CharString writeFile(const uint8_t* data, size_t size) {
  static const ScratchFile scratch;
  std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return CharString(scratch.path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CharString path = writeFile(data, size);
  pvector<CharString*> lines;
  if (!ManFileConfig::initFileConfig(path, lines)) std::abort();
  for (int i = 0; i < lines.len(); ++i) {
    if (lines.get(i)->len() < 2 || lines.get(i)->len() > 1023) std::abort();
  }
  int index = 0;
  while (index >= 0) {
    try {
      ManFileConfig::getSection(lines, index);
    } catch (int) {
      break;
    }
    try {
      for (;;) ManFileConfig::getItem(lines, index);
    } catch (int thrown) {
      if (thrown != index) std::abort();
    }
  }
  return 0;
}
