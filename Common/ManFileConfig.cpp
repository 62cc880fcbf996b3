#include "ManFileConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "RegularFile.h"

namespace {

// The longest piece of a line: what one read of `fgets` into 1024 bytes gives.
constexpr size_t PIECE_SIZE = 1023;

// Reads a file in the pieces `fgets` gives (at most 1023 bytes, ending after a line
// feed), knowing each one's length: a NUL byte is a byte like any other.
class PieceReader {
 public:
  explicit PieceReader(std::FILE* file) : file_(file), block_(1 << 16) {}

  // False at the end of the file or on a read error (`std::ferror` tells which).
  bool next(std::string& piece) {
    piece.clear();
    while (piece.size() < PIECE_SIZE) {
      if (at_ == end_) {
        at_ = 0;
        end_ = std::fread(block_.data(), 1, block_.size(), file_);
        if (end_ == 0) break;
      }
      const char* from = block_.data() + at_;
      const size_t available = std::min(PIECE_SIZE - piece.size(), end_ - at_);
      const void* feed = std::memchr(from, '\n', available);
      const size_t taken = feed == nullptr ? available : static_cast<const char*>(feed) - from + 1;
      piece.append(from, taken);
      at_ += taken;
      if (feed != nullptr) break;
    }
    return !piece.empty();
  }

 private:
  std::FILE* const file_;
  std::vector<char> block_;
  size_t at_ = 0;
  size_t end_ = 0;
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
  Layout layout;
  const Read read = readFileConfig(path, lines, reason, layout);
  fileLines.insert(fileLines.end(), layout.fileLines.begin(), layout.fileLines.end());
  return read;
}

ManFileConfig::Read ManFileConfig::readFileConfig(const CharString& path, pvector<CharString*>& lines,
                                                  CharString& reason, Layout& layout) {
  bool notRegular = false;
  std::unique_ptr<std::FILE, FileCloser> file(openRegularFile(path.c_str(), notRegular));
  if (!file) {
    reason = notRegular ? "is not a regular file" : "file doesn't exist";
    return notRegular ? REFUSED : NOT_OPENED;
  }
  // Read whole before the caller's list is touched.
  pvector<CharString*> read;
  Layout seen;
  PieceReader reader(file.get());
  std::string piece;
  // The file line being read: its number, its bytes so far and its last two, whether
  // it holds a NUL.
  int number = 1;
  uint64_t length = 0;
  char previous = 0;
  char last = 0;
  bool nul = false;
  // Its length without its line end (a line feed, a carriage return before it) tells
  // whether it came in pieces.
  const auto endLine = [&] {
    uint64_t text = length;
    if (last == '\n') --text;
    if (last == '\r' || (last == '\n' && previous == '\r')) --text;
    if (text > PIECE_SIZE) seen.longLines.push_back(number);
    ++number;
    length = 0;
    previous = last = 0;
    nul = false;
  };
  while (reader.next(piece)) {
    const size_t zero = piece.find('\0');
    if (zero != std::string::npos && !nul) {
      seen.nulLines.push_back({number, static_cast<int64_t>(length + zero + 1)});
      nul = true;
    }
    length += piece.size();
    previous = piece.size() > 1 ? piece[piece.size() - 2] : last;
    last = piece.back();
    // The text of the piece, as a C text: up to its first NUL byte.
    auto line = std::make_unique<CharString>(piece.c_str());
    const int from = number;
    if (last == '\n') endLine();
    line->replace("\r", "");
    line->replace("\n", "");
    line->trim(false);
    if (line->len() < 2) continue;
    read.add(line.get());
    line.release();
    seen.fileLines.push_back(from);
  }
  // The last line may end with the file.
  if (length > 0) endLine();
  // A failed read is no end of the file: it must not pass for a shorter one.
  if (std::ferror(file.get())) {
    reason = CharString("can't be read (") + std::strerror(errno) + ")";
    return REFUSED;
  }
  lines.reserve(lines.size() + read.size());
  for (int i = 0; i < read.len(); ++i) lines.add(read.get(i));
  const auto append = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  append(layout.fileLines, seen.fileLines);
  append(layout.longLines, seen.longLines);
  append(layout.nulLines, seen.nulLines);
  // The lines are the caller's now.
  read.clear();
  return READ;
}

std::vector<CharString> ManFileConfig::layoutNotes(const CharString& file, const Layout& layout) {
  const auto at = [&file](int line) { return file + ":" + std::to_string(line).c_str() + ": "; };
  std::vector<CharString> notes;
  auto longLine = layout.longLines.begin();
  auto nulLine = layout.nulLines.begin();
  while (longLine != layout.longLines.end() || nulLine != layout.nulLines.end()) {
    if (nulLine == layout.nulLines.end() ||
        (longLine != layout.longLines.end() && *longLine <= nulLine->line)) {
      notes.push_back(at(*longLine) +
                      "longer than 1023 characters, read in pieces of 1023, each a line of its own");
      ++longLine;
    } else {
      notes.push_back(at(nulLine->line) + "a line that is no text (a NUL byte at its character " +
                      std::to_string(nulLine->at).c_str() + ")");
      ++nulLine;
    }
  }
  return notes;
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
