/*
 * Turns what the description file's walk skipped or could not read into warnings. Each method
 * builds a text that starts with the escaped path, mostly through `place`, which maps walk indices
 * to the file's own line numbers. It then hands the text to `warn`, which adds the prefix and logs
 * it. The object keeps only a reference to the file-line list, so that vector must outlive it and
 * be filled before a method indexes it.
 */
#include "ManConfigNotes.h"

#include <string>

#include "ManEscape.h"
#include "ManLogLines.h"
#include "SelvaneEvents.h"

namespace {

constexpr const char* PREFIX = "ManRoot::config - ";

CharString number(int value) {
  // Decimal text of the number, built through std::string.
  return std::to_string(value).c_str();
}

// "[<section>]", escaped.
CharString sectionLine(const CharString& section) {
  return CharString("[") + ManEscape::forLog(section.c_str()) + "]";
}

}  // namespace

// The path is escaped once here, so every warning reuses the escaped form.
ManConfigNotes::ManConfigNotes(const CharString& path, const std::vector<int>& fileLines)
    : path_(ManEscape::forLog(path.c_str())), fileLines_(fileLines) {}

void ManConfigNotes::emptyFile() const {
  warn(path_ + ": empty file, nothing is described");
}

void ManConfigNotes::layout(const ManFileConfig::Layout& layout, bool noLine) const {
  for (const CharString& note : ManFileConfig::layoutNotes(path_, layout)) warn(note);
  if (!noLine) return;
  // Without long or NUL lines the file had no content at all, which is told as an empty file;
  // otherwise there were lines, but none gave text.
  if (layout.longLines.empty() && layout.nulLines.empty()) {
    emptyFile();
  } else {
    warn(path_ + ": no line of text, nothing is described");
  }
}

void ManConfigNotes::outsideSections(int from, int to) const {
  if (from >= to) return;
  // `to` is exclusive, so the last named entry is `to - 1`; for example, from 0 to 3 names entries
  // 0 to 2.
  warn(place(from, to - 1) + "outside any section, not read");
}

void ManConfigNotes::noDescription(int at, const CharString& section, int end) const {
  warn(place(at, end - 1) + sectionLine(section) + " has no \"dpe=\" item, it describes nothing");
}

void ManConfigNotes::noItem(int at, const CharString& section, int next) const {
  CharString text = place(at, at) + sectionLine(section) + " holds no item";
  // `next` equal to the list length means the section line was the last entry, so no unread lines
  // are named.
  if (next < static_cast<int>(fileLines_.size()))
    text += ", so the reading ends: the file's lines from " + number(fileLines_[next]) + " on are not read";
  warn(text);
}

CharString ManConfigNotes::place(int from, int last) const {
  CharString text = path_ + ":" + number(fileLines_[from]);
  if (fileLines_[last] != fileLines_[from]) text += "-" + number(fileLines_[last]);
  return text + ": ";
}

void ManConfigNotes::warn(const CharString& text) const {
  log(WTYP_ANY, EV_CONFIG_FILE, CharString(PREFIX) + text, true);
}
