/*
 * Parses the command line and one configuration file into a single static state, then serves the
 * file through a cursor over its sections and entries. `begin` reads the options first and derives
 * the configuration path from the project directory when none is given. It then reads the file
 * into a flat list of header and entry items, loads the datapoint store named by "general", and
 * places the cursor on the first header. `getNextEntry` steps the cursor, and `generalSection`
 * drains the current section, applying data and event only where no option set them. The accessors
 * read the item under the cursor, and `reset` restores every default.
 */
#include "Resources.hxx"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include "DecimalDigits.h"
#include "DpStore.hxx"
#include "Platform.hxx"
#include "RegularFile.hxx"
#include "ReportedText.hxx"

namespace {

// One line of the file, kept in file order. A header carries only its name in key. An entry
// carries its value twice: value is built from c_str and so ends at the first NUL, while text
// keeps every byte.
struct Item {
  bool section;
  CharString key;    // section name or key
  CharString value;  // as the platform's text class holds it: up to a NUL in it
  std::string text;  // the value whole, for the stand-in's own readers
};

// fromCommandLine keeps a file key from overwriting an option, because options are parsed before
// `generalSection` applies the file's data and event.
struct Endpoint {
  CharString host = "localhost";
  uint16_t port;
  bool fromCommandLine = false;
};

// position indexes items and state says what lies there; CFG_EOF means position is at or past the
// end. section holds the name of the last header passed.
struct State {
  std::vector<Item> items;
  size_t position = 0;
  CfgState state = CFG_EOF;
  CharString section;
  // Reset to the current entry's text on each cursor move, so each entry is read from its start.
  std::istringstream valueStream;
  bool help = false;
  CharString projectName;
  CharString projectDir;
  CharString configFile;
  Endpoint data{"localhost", 4897};
  Endpoint event{"localhost", 4998};
  int32_t manNum = 1;
  ManagerType manType = API_MAN;
};

// A function-local static, built on its first call.
State& state() {
  static State instance;
  return instance;
}

// Without the blanks CharString::trim removes, at both ends; a NUL stays a character of it.
std::string trimmed(const std::string& text) {
  static const char* const kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  // A text of blanks only gives the empty text. Otherwise the span runs from the first non-blank
  // to the last, so " a b\t" gives "a b".
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The text inside double quotes at the start of `text`, escapes resolved.
std::string unquoted(const std::string& text) {
  std::string result;
  for (size_t i = 1; i < text.size() && text[i] != '"'; ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      c = text[++i];
      if (c == 'n') c = '\n';
      if (c == 't') c = '\t';
    }
    result += c;
  }
  return result;
}

void readConfig(const std::string& text, const char* source, std::vector<Item>& items) {
  std::istringstream lines(text);
  std::string raw;
  // number counts every line, skipped ones included, so a reported number is the line's place in
  // the file.
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#' || line.compare(0, 2, "//") == 0) continue;
    const size_t close = line.find(']');
    // A name holds no NUL: one in it is no name the platform's text class could hold whole.
    const std::string section =
        close == std::string::npos ? std::string() : trimmed(line.substr(1, close - 1));
    // A header needs a leading '[' and some ']'. Text after the first ']' is ignored, so "[io] x"
    // opens section io.
    if (line[0] == '[' && close != std::string::npos && section.find('\0') == std::string::npos) {
      items.push_back(Item{true, section.c_str(), CharString(), std::string()});
      continue;
    }
    const size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
    // Reported and skipped: a '[' line that is not a valid header, a line without '=', and a line
    // with an empty key or a NUL in its key.
    if (line[0] == '[' || key.empty() || key.find('\0') != std::string::npos) {
      fprintf(stderr, "Resources: %s:%d: line skipped: %s\n", reportedText(source).c_str(), number,
              reportedText(line).c_str());
      continue;
    }
    const std::string written = trimmed(line.substr(equals + 1));
    // Trimming comes first, so blanks inside quotes stay. Only a value that starts with a quote is
    // unquoted.
    std::string value = !written.empty() && written[0] == '"' ? unquoted(written) : written;
    items.push_back(Item{false, key.c_str(), value.c_str(), std::move(value)});
  }
}

// "host" or "host:port" of `what` (an option, or a key of the file `source`), whole; a port
// that is not 1 to 65535 is reported and keeps the previous one.
void setEndpoint(Endpoint& endpoint, const char* what, const std::string& text,
                 const char* source = nullptr) {
  std::string host(text);
  // The last colon splits host from port. "db:5000" sets host db and port 5000; ":5000" changes
  // only the port, because an empty host keeps the previous one.
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    uint64_t port = 0;
    const std::string digits = host.substr(colon + 1);
    if (DecimalDigits::read(std::string_view(digits), UINT16_MAX, port) == DecimalDigits::Reading::Number &&
        port > 0) {
      endpoint.port = static_cast<uint16_t>(port);
    } else {
      const std::string file = source != nullptr ? reportedText(source) + ": " : std::string();
      fprintf(stderr, "Resources: %s%s has no port from 1 to 65535, the port stays %u: '%s'\n", file.c_str(),
              what, static_cast<unsigned>(endpoint.port), reportedText(text).c_str());
    }
    // The port part is cut even when it was rejected, so the host is still taken.
    host.erase(colon);
  }
  if (!host.empty()) endpoint.host = host.c_str();
}

// The manager number of -num: 0 to 255; anything else is reported and keeps the number.
void setManagerNumber(int32_t& number, const char* text) {
  constexpr uint64_t kLargestManagerNumber = 255;
  uint64_t read = 0;
  if (DecimalDigits::read(text, kLargestManagerNumber, read) == DecimalDigits::Reading::Number) {
    number = static_cast<int32_t>(read);
    return;
  }
  fprintf(stderr, "Resources: -num is no manager number from 0 to %u, the manager keeps number %d: '%s'\n",
          static_cast<unsigned>(kLargestManagerNumber), static_cast<int>(number), reportedText(text).c_str());
}

void parseCommandLine(int argc, char** argv) {
  State& s = state();
  for (int i = 1; i < argc; ++i) {
    // A null argument counts as the empty text and matches no option.
    const std::string option(argv[i] ? argv[i] : "");
    if (option == "-help" || option == "-?") {
      s.help = true;
      continue;
    }
    // Each option below needs a following argument, or it is skipped. An unknown argument consumes
    // nothing, so its successor is examined as an option in turn.
    if (i + 1 >= argc || !argv[i + 1]) continue;
    const char* value = argv[i + 1];
    if (option == "-proj") {
      s.projectName = value;
    } else if (option == "-path") {
      s.projectDir = value;
      // The trailing slash lets paths be joined directly: -path /p gives /p/, then
      // /p/config/config and /p/store.db.
      if (!s.projectDir.isEmpty() && s.projectDir.str().back() != '/') s.projectDir += "/";
    } else if (option == "-config") {
      s.configFile = value;
    } else if (option == "-num") {
      setManagerNumber(s.manNum, value);
    } else if (option == "-data") {
      setEndpoint(s.data, "-data", value);
      // Set even when the port was rejected, so the file's data key still cannot override this
      // option.
      s.data.fromCommandLine = true;
    } else if (option == "-event") {
      setEndpoint(s.event, "-event", value);
      s.event.fromCommandLine = true;
    } else {
      continue;
    }
    // Consumes the value, so it is not read as an option.
    ++i;
  }
}

// Moves the cursor and derives the state. A header also becomes the current section name; entries
// keep the name of the header before them.
void enterPosition(size_t position) {
  State& s = state();
  s.position = position;
  if (position >= s.items.size()) {
    s.state = CFG_EOF;
    return;
  }
  const Item& item = s.items[position];
  if (item.section) s.section = item.key;
  s.state = item.section ? CFG_SECT_START : CFG_OK;
  // clear drops fail and eof flags left by earlier reads before str installs the new text. A
  // header installs its empty text.
  s.valueStream.clear();
  s.valueStream.str(item.text);
}

// The value archive's bound as the configuration gives it: a positive number up to
// DpStore::MAX_ARCHIVED_VALUES_SETTING, read in 64 bits on every system; anything else is
// reported with the key and the value and leaves the default.
size_t archiveBound(const std::string& text, const char* source) {
  const char* key = DpStore::MAX_ARCHIVED_VALUES_KEY;
  uint64_t count = 0;
  const DecimalDigits::Reading reading =
      DecimalDigits::read(std::string_view(text), DpStore::MAX_ARCHIVED_VALUES_SETTING, count);
  if (reading == DecimalDigits::Reading::Above) {
    fprintf(stderr, "Resources: %s: %s is above %lu, the archive keeps its default: '%s'\n",
            reportedText(source).c_str(), key,
            static_cast<unsigned long>(DpStore::MAX_ARCHIVED_VALUES_SETTING), reportedText(text).c_str());
    return 0;
  }
  if (reading == DecimalDigits::Reading::NoNumber || count == 0) {
    fprintf(stderr, "Resources: %s: %s is no positive number, the archive keeps its default: '%s'\n",
            reportedText(source).c_str(), key, reportedText(text).c_str());
    return 0;
  }
  return static_cast<size_t>(count);
}

// The platform's store as the section "general" sets it up: the value archive's bound, and
// the store files, loaded as one. When one does not load whole, the store stays as it was
// and this throws its fault.
void openProjectStore(const std::vector<Item>& items, const char* source) {
  // Only entries under a header named general count. Every such section adds its storeFile
  // entries, and the last bound entry decides the bound.
  std::vector<CharString> paths;
  size_t bound = 0;
  bool general = false;
  for (const Item& item : items) {
    if (item.section) general = item.key == "general";
    if (!general || item.section) continue;
    // The project directory is already known, since `begin` parses the options before calling
    // this.
    if (item.key == "storeFile") paths.push_back(Resources::projectFile(item.value));
    if (item.key == DpStore::MAX_ARCHIVED_VALUES_KEY) bound = archiveBound(item.text, source);
  }
  // With nothing set, the store is left untouched.
  if (paths.empty() && bound == 0) return;
  DpStore opened(Platform::store());
  if (bound > 0) opened.setMaxArchivedValues(bound);
  for (const CharString& path : paths) opened.loadFileOnce(path.c_str());
  // The store is assigned only after every file has loaded, so a throw from loadFileOnce skips
  // this assignment.
  Platform::store() = std::move(opened);
}

}  // namespace

bool Resources::begin(int& argc, char** argv) {
  State& s = state();
  // Options come first, because -path and -config decide which file is read.
  parseCommandLine(argc, argv);
  if (s.configFile.isEmpty() && !s.projectDir.isEmpty()) s.configFile = s.projectDir + "config/config";
  // Cleared so that a second `begin` does not append to the items of the first.
  s.items.clear();
  bool readable = true;
  if (!s.configFile.isEmpty()) {
    try {
      readConfig(readRegularFile(s.configFile.str(), MAX_CONFIG_SIZE), s.configFile.c_str(), s.items);
    } catch (const std::exception& ex) {
      // An unreadable file leaves items empty. The store step below then finds nothing to set and
      // returns.
      readable = false;
      fprintf(stderr, "Resources: cannot read the configuration file %s\n", reportedText(ex.what()).c_str());
    }
  }
  try {
    openProjectStore(s.items, s.configFile.c_str());
  } catch (const std::exception& ex) {
    // A project whose store does not load is not opened: nothing of its configuration is read.
    readable = false;
    s.items.clear();
    fprintf(stderr, "Resources: cannot open the project: datapoint store: %s\n",
            reportedText(ex.what()).c_str());
  }
  size_t first = 0;
  while (first < s.items.size() && !s.items[first].section) ++first;
  enterPosition(first);
  return readable;
}

bool Resources::generalSection() {
  State& s = state();
  // Meant to be called with the cursor on a header. Its entries are drained up to the next header
  // or the end, and only a section named general applies data and event.
  if (s.state == CFG_EOF) return false;
  const bool general = s.section == "general";
  while (getNextEntry() == CFG_OK) {
    if (!general) continue;
    const Item& item = s.items[s.position];
    if (item.key == "data" && !s.data.fromCommandLine)
      setEndpoint(s.data, "data", item.text, s.configFile.c_str());
    if (item.key == "event" && !s.event.fromCommandLine)
      setEndpoint(s.event, "event", item.text, s.configFile.c_str());
  }
  // True when it stopped on the next header, so the caller's loop goes on with that section.
  return s.state != CFG_EOF;
}

void Resources::end(int&, char**) {
  // Parks the cursor past the end, so the accessors return their empty values.
  enterPosition(state().items.size());
}

const CharString& Resources::getSectionName() {
  return state().section;
}

CfgState Resources::getNextEntry() {
  State& s = state();
  // At CFG_EOF the cursor stays put, so repeated calls keep returning CFG_EOF.
  if (s.state != CFG_EOF) enterPosition(s.position + 1);
  return s.state;
}

CfgState Resources::cfgState() {
  return state().state;
}

const CharString& Resources::getKeyWord() {
  static const CharString kNone;
  const State& s = state();
  // On a header or past the end, a shared empty value is returned and items is not indexed.
  return s.state == CFG_OK ? s.items[s.position].key : kNone;
}

const CharString& Resources::getValue() {
  static const CharString kNone;
  const State& s = state();
  return s.state == CFG_OK ? s.items[s.position].value : kNone;
}

const std::string& Resources::getValueText() {
  static const std::string kNone;
  const State& s = state();
  return s.state == CFG_OK ? s.items[s.position].text : kNone;
}

std::istream& Resources::getValueStream() {
  return state().valueStream;
}

bool Resources::helpFlag() {
  return state().help;
}
const CharString& Resources::getProjectName() {
  return state().projectName;
}
const CharString& Resources::getProjDir() {
  return state().projectDir;
}
const CharString& Resources::getConfigFile() {
  return state().configFile;
}
CharString Resources::projectFile(const CharString& name) {
  // With project directory /p/, store.db gives /p/store.db and /x/s.db stays as it is. The empty
  // name is returned unchanged.
  if (name.isEmpty() || name.c_str()[0] == '/') return name;
  return state().projectDir + name;
}
const CharString& Resources::getDataHost() {
  return state().data.host;
}
uint16_t Resources::dataPort() {
  return state().data.port;
}
const CharString& Resources::getEventHost() {
  return state().event.host;
}
uint16_t Resources::eventPort() {
  return state().event.port;
}
int32_t Resources::getManNum() {
  return state().manNum;
}
ManagerIdentifier Resources::ownManId() {
  return ManagerIdentifier(state().manType, state().manNum);
}
void Resources::setManType(ManagerType type) {
  state().manType = type;
}

void Resources::reset() {
  State& s = state();
  s.items.clear();
  s.position = 0;
  s.state = CFG_EOF;
  s.section = CharString();
  s.valueStream.clear();
  s.valueStream.str(std::string());
  s.help = false;
  s.projectName = s.projectDir = s.configFile = CharString();
  s.data = Endpoint{"localhost", 4897};
  s.event = Endpoint{"localhost", 4998};
  s.manNum = 1;
  s.manType = API_MAN;
}
