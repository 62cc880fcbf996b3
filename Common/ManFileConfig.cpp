#include "ManFileConfig.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// One read of `fgets`: at most 1023 characters, ending after a line feed.
constexpr int PIECE_SIZE = 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool isSectionLine(const CharString& line) {
  return line.c_str()[0] == '[' && std::strchr(line.c_str(), ']') != nullptr;
}

CharString sectionName(const CharString& line) {
  const char* text = line.c_str();
  const size_t start = std::strspn(text, "[]");
  const size_t length = std::strcspn(text + start, "[]");
  return CharString(text + start, length);
}

// Ends the walk: the index no longer points into the list.
[[noreturn]] void endOfList(int& index) {
  index = -1;
  throw -1;
}

}  // namespace

bool ManFileConfig::initFileConfig(CharString& path, pvector<CharString*>& lines) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
  if (!file) return false;
  char piece[PIECE_SIZE];
  while (std::fgets(piece, sizeof(piece), file.get()) != nullptr) {
    auto line = std::make_unique<CharString>(piece);
    line->replace("\r", "");
    line->replace("\n", "");
    line->trim(false);
    if (line->len() < 2) continue;
    lines.add(line.get());
    line.release();
  }
  return true;
}

CharString ManFileConfig::getSection(pvector<CharString*>& lines, int& index) {
  if (index < 0) endOfList(index);
  while (index < lines.len()) {
    const CharString& line = *lines.get(index);
    ++index;
    if (isSectionLine(line)) return sectionName(line);
  }
  endOfList(index);
}

CharString ManFileConfig::getItem(pvector<CharString*>& lines, int& index) {
  if (index < 0 || index >= lines.len()) endOfList(index);
  const CharString& line = *lines.get(index);
  if (line.c_str()[0] == '[') throw index;
  ++index;
  return line;
}
