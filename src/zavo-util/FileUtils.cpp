#include "FileUtils.h"

#include <sys/stat.h>
#include <fstream>

#include "RegularFile.h"
#include "StringUtils.h"
#include "UtilException.h"

namespace Zavo {
namespace Util {
namespace FileUtils {

namespace {

// Named in failure texts as the place that threw, with the line of the throw.
const char* const SOURCE_NAME = "src/zavo-util/FileUtils";

UtilException unableToOpen(const std::string& fileName, int line) {
  return UtilException("Unable to open file: " + fileName + " from " + SOURCE_NAME + ":" +
                       StringUtils::toString(line));
}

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
  if (!file.is_open()) throw unableToOpen(fileName, __LINE__);
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  // A folder opens but cannot be read: it must not pass for an empty file.
  if (file.bad()) throw unableToOpen(fileName, __LINE__);
}

void readFileContent(const std::string& fileName, std::vector<signed char>& content) {
  if (!readRegularFile(fileName, content)) throw notExisting(fileName);
}

}  // namespace FileUtils
}  // namespace Util
}  // namespace Zavo
