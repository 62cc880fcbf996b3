// The file operations of the archive manager and its plug-in, the same on POSIX and
// Windows. Results are reported, not thrown: the callers decide what a failure means.
// Paths and names are UTF-8 text on both.
#pragma once

#include <string>
#include <vector>

namespace ManFiles {

// Makes one directory; false when it could not (it may exist already).
bool makeDirectory(const std::string& path);
// Makes `path` the process's working directory.
bool changeDirectory(const std::string& path);
// The names (without directory) of the regular files in `directory` that match
// "*.xml", sorted; empty when the directory cannot be read.
std::vector<std::string> listXml(const std::string& directory);
bool removeFile(const std::string& path);
// Why `path` cannot hold new files, as the system says it (it is missing, it is no
// folder, it may not be written); empty when it can, as far as the system tells
// beforehand (on Windows only the folder's existence: its access rules show at a write).
std::string cannotHoldFiles(const std::string& path);
// Renames or moves a file; false when the target exists or the move failed.
bool moveFile(const std::string& from, const std::string& to);
// True when the text starts with "/" or "\" (a path used as it is).
bool startsWithSeparator(const char* text);
// Whether the two paths lead to one directory, with or without a trailing separator;
// false when either cannot be looked at.
bool sameDirectory(const std::string& one, const std::string& other);

}  // namespace ManFiles
