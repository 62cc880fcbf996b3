#include "YundFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "FileAccess.hxx"
#include "YundControls.h"
#include "yundlib_ex.h"

namespace {

bool exists(const std::string& path) {
  std::ifstream file(FileAccess::nativePath(path));
  return file.good();
}

// Lines the stand-in writes start with one of these.
bool isOwnLine(const std::string& line) {
  return line.compare(0, 5, "<row ") == 0 || line.compare(0, 5, "<dpe ") == 0;
}

// The system's reason for a failed open, as the C library left it (the streams open
// through it on POSIX and Windows alike); nothing when it left none.
std::string systemReason(int error) {
  return error == 0 ? std::string() : ": " + std::generic_category().message(error);
}

std::atomic<uint64_t> g_sequence{0};

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

YundFile::YundFile(const std::string& directory, const std::string& name) : directory_(directory) {
  this->name = name.c_str();
}

YundFile* YundFile::fresh(const std::string& directory) {
  while (true) {
    const std::string name = std::string(NAME_PREFIX) + std::to_string(nowMs()) + "_" +
                             std::to_string(++g_sequence) + NAME_SUFFIX;
    if (!exists(directory + "/" + name)) return new YundFile(directory, name);
  }
}

YundFile* YundFile::leftover(const std::string& directory, const char* name) {
  if (!name || std::strncmp(name, NAME_PREFIX, std::strlen(NAME_PREFIX)) != 0) return nullptr;
  std::ifstream file(FileAccess::nativePath(directory + "/" + name));
  if (!file) return nullptr;
  std::string line;
  while (std::getline(file, line)) {
    if (!isOwnLine(line)) return nullptr;
  }
  return new YundFile(directory, name);
}

YundFile::~YundFile() {
  stream_.close();
  // A file that never got a line is litter; one whose name was handed on is not ours.
  if (size <= 0 && !name.isEmpty()) erase();
}

std::string YundFile::path() const {
  return directory_ + "/" + name.str();
}

std::filesystem::path YundFile::nativePath() const {
  return FileAccess::nativePath(path());
}

void YundFile::erase() const {
  std::error_code ignored;
  std::filesystem::remove(nativePath(), ignored);
}

void YundFile::open(bool append) {
  YundControls::check(YundControls::Step::Open);
  stream_.close();
  stream_.clear();
  // Binary: the rows end in "\n" on Windows too, byte for byte as they are sent.
  errno = 0;
  stream_.open(nativePath(), (append ? std::ios::app : std::ios::trunc) | std::ios::binary);
  if (!stream_) throw netFileEx(path() + ": cannot be opened" + systemReason(errno));
  if (!append) {
    size = 0;
    counter2 = 0;
  }
}

void YundFile::close() {
  stream_.close();
}

void YundFile::discard() {
  stream_.close();
  erase();
  size = 0;
  counter2 = 0;
}

void YundFile::reopen() {
  std::ifstream file(nativePath());
  if (!file) throw netFileEx(path() + ": cannot be read");
  int32_t lines = 0;
  int64_t bytes = 0;
  for (std::string line; std::getline(file, line);) {
    ++lines;
    bytes += static_cast<int64_t>(line.size()) + 1;
  }
  size = lines;
  counter2 = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
  complete = false;
}

bool YundFile::extend(int32_t first, int32_t last) {
  if (first != lastDpe + 1 || counter2 >= MAX_BYTES) return true;
  lastDpe = last;
  return false;
}

void YundFile::writeLine(const std::string& line) {
  if (!stream_.is_open()) throw netFileEx(path() + ": not open");
  stream_ << line << '\n';
  stream_.flush();
  if (!stream_) throw netFileEx(path() + ": cannot be written");
  ++size;
  counter2 += static_cast<int32_t>(std::min<size_t>(line.size() + 1, INT32_MAX - counter2));
}
