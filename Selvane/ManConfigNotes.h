#ifndef SELVANE_MANCONFIGNOTES_H
#define SELVANE_MANCONFIGNOTES_H

#include <vector>

#include "CharString.hxx"
#include "ManFileConfig.h"

// Warnings of what the description file's walk leaves out without building a description:
// lines outside any section, a section without a "dpe=" item, a section line with no item
// (which ends the walk) and an empty file; and of lines its reading could not give as they
// stand: lines longer than a piece, lines that hold a NUL byte. Each names the file and its
// lines; the file's own texts are escaped. Indices are those of the walk's line list; its
// length stands for its end.
class ManConfigNotes {
 public:
  // `fileLines`: the file line of each entry of the line list.
  ManConfigNotes(const CharString& path, const std::vector<int>& fileLines);

  void emptyFile() const;
  // What the reading saw beside the texts: lines read in pieces and lines that are no
  // text, in file order; then, when the file gave no line at all, that nothing is described.
  void layout(const ManFileConfig::Layout& layout, bool noLine) const;
  // The lines from `from` up to `to` (not included; none when `from` is not below it) lie before
  // any section line, or between a section's last item and the next section line.
  void outsideSections(int from, int to) const;
  // The section line at `at` and its items up to `end` (not included) start no description.
  void noDescription(int at, const CharString& section, int end) const;
  // The section line at `at` is followed by the one at `next` (or by the end), where the walk
  // ends.
  void noItem(int at, const CharString& section, int next) const;

 private:
  // "<path>:<line>: " or "<path>:<first>-<last>: " for the entries `from` ... `last`.
  CharString place(int from, int last) const;
  void warn(const CharString& text) const;

  const CharString path_;
  const std::vector<int>& fileLines_;
};

#endif
