// The stand-in's output file: XML lines, one per row (data) or per record
// (metadata), in the archive's data path. Its size counts the lines, its second
// counter the bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "yundlib.h"

class YundFile : public oManFile {
 public:
  // The prefix of the stand-in's file names; a leftover it wrote starts with it.
  static constexpr const char* NAME_PREFIX = "yund_";
  static constexpr const char* NAME_SUFFIX = ".xml";
  // A file that holds this many bytes takes no further range: with one more answer
  // it stays well within what the logging service takes.
  static constexpr int32_t MAX_BYTES = 4 * 1024 * 1024;

  // A new file, not yet on disk, with a name no file of `directory` has.
  static YundFile* fresh(const std::string& directory);
  // An existing file of `directory`; null when it is not one the stand-in wrote.
  static YundFile* leftover(const std::string& directory, const char* name);

  ~YundFile() override;

  void open(bool append) override;
  void close() override;
  void discard() override;
  void reopen() override;
  bool extend(int32_t first, int32_t last) override;

  // Appends one line; the file must be open.
  void writeLine(const std::string& line);
  // "<directory>/<name>", UTF-8 text as the manager gives it.
  std::string path() const;
  // The path as the streams and file calls take it.
  std::filesystem::path nativePath() const;
  // Removes the file; nothing when there is none.
  void erase() const;

 private:
  YundFile(const std::string& directory, const std::string& name);

  std::string directory_;
  std::ofstream stream_;
};
