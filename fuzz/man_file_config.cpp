// Configuration files of the managers: any bytes are read, then every section
// and item is walked until the end of the list.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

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

// What the reading must tell beside the lines, found the plain way: the file lines longer
// than 1023 characters without their line end, and the place of each line's first NUL.
void checkLayout(const uint8_t* data, size_t size, const ManFileConfig::Layout& layout) {
  std::vector<int> longLines;
  std::vector<std::pair<int, int64_t>> nulLines;
  int number = 1;
  for (size_t start = 0; start < size; ++number) {
    const auto* feed = static_cast<const uint8_t*>(std::memchr(data + start, '\n', size - start));
    const size_t end = feed == nullptr ? size : static_cast<size_t>(feed - data);
    size_t text = end - start;
    if (text > 0 && data[end - 1] == '\r') --text;
    if (text > 1023) longLines.push_back(number);
    const void* nul = std::memchr(data + start, 0, end - start);
    if (nul != nullptr) nulLines.emplace_back(number, static_cast<const uint8_t*>(nul) - (data + start) + 1);
    start = end + 1;
  }
  if (layout.longLines != longLines) std::abort();
  if (layout.nulLines.size() != nulLines.size()) std::abort();
  for (size_t i = 0; i < nulLines.size(); ++i) {
    if (layout.nulLines[i].line != nulLines[i].first || layout.nulLines[i].at != nulLines[i].second) std::abort();
  }
  for (size_t i = 0; i < layout.fileLines.size(); ++i) {
    if (layout.fileLines[i] < 1 || layout.fileLines[i] >= number) std::abort();
    if (i > 0 && layout.fileLines[i] < layout.fileLines[i - 1]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CharString path = writeFile(data, size);
  pvector<CharString*> lines;
  if (!ManFileConfig::initFileConfig(path, lines)) std::abort();
  for (int i = 0; i < lines.len(); ++i) {
    if (lines.get(i)->len() < 2 || lines.get(i)->len() > 1023) std::abort();
  }
  pvector<CharString*> laidOut;
  ManFileConfig::Layout layout;
  CharString reason;
  if (ManFileConfig::readFileConfig(path, laidOut, reason, layout) != ManFileConfig::READ) std::abort();
  if (laidOut.len() != lines.len() || layout.fileLines.size() != static_cast<size_t>(lines.len())) std::abort();
  for (int i = 0; i < lines.len(); ++i) {
    if (!(*laidOut.get(i) == *lines.get(i))) std::abort();
  }
  checkLayout(data, size, layout);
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
