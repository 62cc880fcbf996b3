#ifndef ZAVO_UTIL_TESTS_TEMPDIR_H
#define ZAVO_UTIL_TESTS_TEMPDIR_H

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

// A private folder below the system's temporary folder, removed with its files at the end.
class TempDir {
 public:
  // Named at random, as mkdtemp would (which Windows lacks).
  TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto path = std::filesystem::temp_directory_path() / ("zavo-util-" + std::to_string(random()));
      if (std::filesystem::create_directory(path)) path_ = path;
    }
    if (path_.empty()) throw std::runtime_error("no temporary folder");
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes the bytes as they are (no line-end translation) and returns the file's path.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = (path_ / name).string();
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return file;
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& root() const { return path_; }

 private:
  std::filesystem::path path_;
};

#endif
