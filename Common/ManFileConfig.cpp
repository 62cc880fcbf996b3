#include "ManFileConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "RegularFile.h"

namespace {

// One read of `fgets`: at most 1023 characters, ending after a line feed.
constexpr int PIECE_SIZE = 1024;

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
  CharString reason;
  return readFileConfig(path, lines, reason) == READ;
}

ManFileConfig::Read ManFileConfig::readFileConfig(const CharString& path, pvector<CharString*>& lines,
                                                  CharString& reason) {
  std::vector<int> fileLines;
  return readFileConfig(path, lines, reason, fileLines);
}

ManFileConfig::Read ManFileConfig::readFileConfig(const CharString& path, pvector<CharString*>& lines,
                                                  CharString& reason, std::vector<int>& fileLines) {
  bool notRegular = false;
  std::unique_ptr<std::FILE, FileCloser> file(openRegularFile(path.c_str(), notRegular));
  if (!file) {
    reason = notRegular ? "is not a regular file" : "file doesn't exist";
    return notRegular ? REFUSED : NOT_OPENED;
  }
  // Read whole before the caller's list is touched.
  pvector<CharString*> read;
  std::vector<int> readLines;
  char piece[PIECE_SIZE];
  for (int number = 1; std::fgets(piece, sizeof(piece), file.get()) != nullptr;) {
    auto line = std::make_unique<CharString>(piece);
    // The next piece starts a new file line once this one ends it.
    const int from = number;
    if (std::strchr(piece, '\n') != nullptr) ++number;
    line->replace("\r", "");
    line->replace("\n", "");
    line->trim(false);
    if (line->len() < 2) continue;
    read.add(line.get());
    line.release();
    readLines.push_back(from);
  }
  // A failed read is no end of the file: it must not pass for a shorter one.
  if (std::ferror(file.get())) {
    reason = CharString("can't be read (") + std::strerror(errno) + ")";
    return REFUSED;
  }
  lines.reserve(lines.size() + read.size());
  for (int i = 0; i < read.len(); ++i) lines.add(read.get(i));
  fileLines.insert(fileLines.end(), readLines.begin(), readLines.end());
  // The lines are the caller's now.
  read.clear();
  return READ;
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
