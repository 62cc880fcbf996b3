#ifndef ZAVO_UTIL_FILEUTILS_H
#define ZAVO_UTIL_FILEUTILS_H

#include <string>
#include <vector>

namespace Zavo {
namespace Util {
namespace FileUtils {

// True when the file system reports status for the path (links followed).
bool fileExists(const std::string& path);

// The part after the last slash or backslash; the whole path when it has neither.
std::string stripDirFromFileName(const std::string& path);

// Appends every line of the text file to lines; line ends are dropped, carriage returns kept.
// Throws UtilException "Unable to open file: ..." when the file cannot be opened.
void readFileLines(const std::string& fileName, std::vector<std::string>& lines);

// Replaces content with all bytes of the file. Throws UtilException "File <name> does not
// exist" when the file cannot be opened, sized or fully read; content is then unchanged.
void readFileContent(const std::string& fileName, std::vector<signed char>& content);

}  // namespace FileUtils
}  // namespace Util
}  // namespace Zavo

#endif
