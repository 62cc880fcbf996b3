#include "ManFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ManPaths.h"
#include "SystemMessage.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#else
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ManFiles {

namespace {
constexpr const char* XML_PATTERN = "*.xml";
}  // namespace

#ifdef _WIN32

// The wide calls: the narrow ones take the ANSI code page, not UTF-8.
bool makeDirectory(const std::string& path) {
  return CreateDirectoryW(ManOs::nativePath(path).c_str(), nullptr) != 0;
}

bool changeDirectory(const std::string& path) {
  return SetCurrentDirectoryW(ManOs::nativePath(path).c_str()) != 0;
}

// Exactly ".xml" at the end, in any case as Windows names are; a name starting with a dot
// is left out as on POSIX. FindFirstFileW's own "*.xml" also matches the short 8.3 names,
// so that "a.xmlx" would pass.
namespace {
bool isXmlName(const wchar_t* name) {
  const std::size_t length = std::wcslen(name);
  return name[0] != L'.' && length > 4 && _wcsicmp(name + length - 4, L".xml") == 0;
}
}  // namespace

std::vector<std::string> listXml(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW(ManOs::nativePath(directory + "\\" + XML_PATTERN).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isXmlName(entry.cFileName))
      names.push_back(ManOs::utf8Text(entry.cFileName));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

bool removeFile(const std::string& path) {
  return DeleteFileW(ManOs::nativePath(path).c_str()) != 0;
}

bool moveFile(const std::string& from, const std::string& to) {
  return MoveFileW(ManOs::nativePath(from).c_str(), ManOs::nativePath(to).c_str()) != 0;
}

namespace {
// Without the line break the system's texts end with.
std::string messageText(DWORD code) {
  std::string text = ManOs::systemMessage(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}
}  // namespace

std::string cannotHoldFiles(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(ManOs::nativePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return messageText(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return messageText(ERROR_DIRECTORY);
  return "";
}

#else

bool makeDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0;
}

bool changeDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

std::vector<std::string> listXml(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    if (fnmatch(XML_PATTERN, entry->d_name, FNM_PERIOD) != 0) continue;
    struct stat info;
    const std::string path = directory + "/" + entry->d_name;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool removeFile(const std::string& path) {
  return std::remove(path.c_str()) == 0;
}

std::string cannotHoldFiles(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::generic_category().message(errno);
  if (!S_ISDIR(info.st_mode)) return std::generic_category().message(ENOTDIR);
  // A new file needs the folder written and searched.
  if (access(path.c_str(), W_OK | X_OK) != 0) return std::generic_category().message(errno);
  return "";
}

bool moveFile(const std::string& from, const std::string& to) {
  // Like MoveFileW: never replaces an existing file.
  struct stat info;
  if (stat(to.c_str(), &info) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

bool startsWithSeparator(const char* text) {
  return text && (text[0] == '/' || text[0] == '\\');
}

namespace {

// Without a trailing separator, which the Windows C runtime's stat refuses: a folder
// named so would never be found equal to another.
std::filesystem::path folder(const std::string& directory) {
  const std::filesystem::path path = ManOs::nativePath(directory);
  return path.has_filename() || !path.has_relative_path() ? path : path.parent_path();
}

}  // namespace

bool sameDirectory(const std::string& one, const std::string& other) {
  std::error_code error;
  return std::filesystem::equivalent(folder(one), folder(other), error);
}

}  // namespace ManFiles
