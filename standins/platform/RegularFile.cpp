/*
 * Reads a whole regular file into one string, with a size cap, and raises each failure as
 * std::runtime_error that names the path.
 */
#include "RegularFile.hxx"

#include <cstdio>
#include <memory>
#include <stdexcept>

std::string readRegularFile(const std::string& path, size_t maxSize, FileIdentity* identity) {
  bool notRegular = false;
  const std::unique_ptr<std::FILE, FileAccess::FileCloser> file(FileAccess::open(path.c_str(), notRegular));
  // Checked before the null file, so a path that is not a regular file gets its own message.
  if (notRegular) throw std::runtime_error(path + ": not a regular file");
  if (!file) throw std::runtime_error(path + ": cannot be read");
  if (identity != nullptr) {
    // {0, 0} when unknown: no path looked at later gives that.
    *identity = {};
    FileAccess::fileIdentity(file.get(), *identity);
  }
  std::string text;
  char buffer[65536];
  // Stops once the text passes maxSize, so at most one buffer beyond the cap is read. With maxSize
  // 10 and a 100-byte file, one read takes 100 bytes, then the size check throws.
  while (text.size() <= maxSize) {
    const size_t got = std::fread(buffer, 1, sizeof(buffer), file.get());
    if (got == 0) break;
    text.append(buffer, got);
  }
  if (std::ferror(file.get())) throw std::runtime_error(path + ": cannot be read");
  if (text.size() > maxSize) throw std::runtime_error(path + ": larger than " + std::to_string(maxSize) + " bytes");
  return text;
}
