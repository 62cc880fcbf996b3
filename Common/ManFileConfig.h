#ifndef COMMON_MANFILECONFIG_H
#define COMMON_MANFILECONFIG_H

#include <cstdint>
#include <vector>

#include "CharString.hxx"
#include "ManVector.h"

// Line-oriented configuration files of the managers: section lines "[name]"
// followed by item lines "key=value". The file becomes a list of cleaned
// lines, walked section by section and item by item through an index that
// the caller holds. The end of the file and the start of the next section
// are reported by a thrown `int`: -1 at the end, else the index of the line
// that opens the next section.
class ManFileConfig {
 public:
  // How a reading ended.
  enum Read { READ, NOT_OPENED, REFUSED };

  // Appends every line of the file of two characters or more, without
  // carriage returns and line feeds and trimmed at both ends; a line longer
  // than 1023 characters arrives in pieces of 1023. False when the file
  // could not be read (nothing is appended).
  static bool initFileConfig(CharString& path, pvector<CharString*>& lines);
  // The same, telling how it ended. Only a regular file is read: anything
  // else, and a file whose read fails, is REFUSED. Unless READ, nothing is
  // appended and `reason` says why: "file doesn't exist" (NOT_OPENED), "is
  // not a regular file", or "can't be read (" + the system's text + ")".
  static Read readFileConfig(const CharString& path, pvector<CharString*>& lines, CharString& reason);
  // The same, also appending to `fileLines` the number (from 1) of the file line each
  // appended line comes from; the pieces of a long line share it.
  static Read readFileConfig(const CharString& path, pvector<CharString*>& lines, CharString& reason,
                             std::vector<int>& fileLines);

  // What a reading saw of the file's lines beside their texts, for the managers to tell.
  struct Layout {
    // As above: the file line of each appended line.
    std::vector<int> fileLines;
    // The file lines longer than 1023 characters (their line feed, and a carriage
    // return before it, not counted): they arrive in pieces, each a line of its own.
    std::vector<int> longLines;
    // A file line that holds a NUL byte, and the place (from 1) of its first one: a
    // piece's text ends before its NUL, so the line is no text.
    struct Nul {
      int line;
      int64_t at;
    };
    std::vector<Nul> nulLines;
  };
  // The same, appending to the lists of `layout` (all in file order).
  static Read readFileConfig(const CharString& path, pvector<CharString*>& lines, CharString& reason,
                             Layout& layout);
  // The file lines the reading could not give as they stand, a text each in file order, for
  // the managers to log: "<file>:<line>: longer than 1023 characters, read in pieces of 1023,
  // each a line of its own" and "<file>:<line>: a line that is no text (a NUL byte at its
  // character <n>)"; `file` names the file as the log shows it (escaped).
  static std::vector<CharString> layoutNotes(const CharString& file, const Layout& layout);

  // The name of the next section line from `index` on (the first run of
  // characters other than "[" and "]"); `index` then points past it.
  static CharString getSection(pvector<CharString*>& lines, int& index);

  // The line at `index`, which then points at the next one; a line that
  // begins with "[" is not returned but thrown as its index.
  static CharString getItem(pvector<CharString*>& lines, int& index);
};

#endif
