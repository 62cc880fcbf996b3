// Stand-in for the platform's resources: its command-line options, its configuration
// file and what they say about the project and this manager.
//
// Command line (`begin`; other arguments are left to the manager, nothing is removed):
//   -proj <name>           project name
//   -path <dir>            project directory; kept with a trailing '/', since managers put
//                          their relative settings directly after it
//   -config <file>         configuration file (default: <project directory>config/config
//                          when a directory is given, else none)
//   -num <n>               own manager number (default 1)
//   -data <host[:port]>    data manager (default localhost:4897)
//   -event <host[:port]>   event manager (default localhost:4998)
//   -help, -?              help flag
// An option in the last position, without value, is ignored.
//
// Configuration file: lines `[section]` and `key = value`; the value is the rest of
// the line, trimmed, or a text in double quotes (with \" \\ \n \t escapes). Empty
// lines and lines starting with # or // are skipped; so are lines before the first
// section and lines of no known form (reported on standard error). The section
// "general" takes `data` and `event` ("host:port"), which the command line overrides.
//
// The file is read section by section: `begin` places the reader on the first section;
// a manager reads its own sections entry by entry (`getNextEntry`, `cfgState`,
// `getKeyWord`, `getValue`) and leaves the others to `generalSection`:
//     Resources::begin(argc, argv);
//     while (readOwnSection() || Resources::generalSection()) {}
// Not thread-safe: read at start-up, before other threads run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "CharString.hxx"
#include "ManagerIdentifier.hxx"

enum CfgState {
  CFG_OK,          // the reader is on an entry of the current section
  CFG_SECT_START,  // the reader is on the header of a section (now the current one)
  CFG_EOF,         // the file is done
};

class Resources {
 public:
  // The largest configuration file read; a larger one cannot be read.
  static constexpr size_t MAX_CONFIG_SIZE = 1 << 20;
  // False when the configuration file cannot be read (it then counts as empty): missing,
  // no regular file (opened without blocking) or larger than MAX_CONFIG_SIZE. False too
  // when the datapoint store it names does not load whole: the project is then not opened
  // (its configuration counts as empty, nothing of its store is loaded).
  static bool begin(int& argc, char** argv);
  // Reads the current section to its end, taking the keys of "general"; true when
  // another section follows.
  static bool generalSection();
  static void end(int& argc, char** argv);

  static const CharString& getSectionName();
  static bool isSection(const char* name) { return getSectionName() == name; }
  // Moves to the next entry or section header and returns the new state.
  static CfgState getNextEntry();
  static CfgState cfgState();
  // Key and value of the current entry.
  static const CharString& getKeyWord();
  static const CharString& getValue();
  // The current entry's value whole, a NUL in it included (getValue holds what comes before
  // one, as the platform's text class does): for the stand-in's own readers.
  static const std::string& getValueText();
  // The current entry's value, whole, as a stream, for reading numbers.
  static std::istream& getValueStream();

  static bool helpFlag();
  static const CharString& getProjectName();
  static const CharString& getProjDir();
  static const CharString& getConfigFile();
  // A file named in the project's configuration: a relative name after the project
  // directory (as given, when there is none), an absolute one as it is.
  static CharString projectFile(const CharString& name);
  static const CharString& getDataHost();
  static uint16_t dataPort();
  static const CharString& getEventHost();
  static uint16_t eventPort();
  static int32_t getManNum();
  // This manager: the type set by `setManType` (API_MAN until then) and its number.
  static ManagerIdentifier ownManId();
  static void setManType(ManagerType type);

  // Back to the state before `begin`.
  static void reset();
};
