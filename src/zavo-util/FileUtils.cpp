#include "FileUtils.h"

#include <sys/stat.h>
#include <fstream>

#include "StringUtils.h"
#include "UtilException.h"

namespace Zavo {
namespace Util {
namespace FileUtils {

namespace {

// Named in failure texts as the place that threw, with the line of the throw.
const char* const SOURCE_NAME = "src/zavo-util/FileUtils";

UtilException notExisting(const std::string& fileName) {
  return UtilException(StringUtils::format("File %s does not exist", fileName.c_str()));
}

}  // namespace

bool fileExists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

std::string stripDirFromFileName(const std::string& path) {
  const std::string::size_type separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

void readFileLines(const std::string& fileName, std::vector<std::string>& lines) {
  std::ifstream file(fileName.c_str());
  if (!file.is_open()) {
    throw UtilException("Unable to open file: " + fileName + " from " + SOURCE_NAME + ":" +
                        StringUtils::toString(__LINE__));
  }
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
}

void readFileContent(const std::string& fileName, std::vector<signed char>& content) {
  std::ifstream file(fileName.c_str(), std::ios::binary);
  if (!file.is_open()) throw notExisting(fileName);
  // Objects without a size (pipes, devices) and short reads fail like a missing file.
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  if (size < 0 || !file) throw notExisting(fileName);
  std::vector<signed char> bytes(static_cast<size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), size);
  if (file.gcount() != size) throw notExisting(fileName);
  content.swap(bytes);
}

}  // namespace FileUtils
}  // namespace Util
}  // namespace Zavo
