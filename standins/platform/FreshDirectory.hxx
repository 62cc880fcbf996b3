// For tests: a new folder in the working folder, named from its root without a drive letter:
// the manager takes a path as it is only when it starts with a separator, on Windows too
// ("" when none could be made). The name is UTF-8 text.
#pragma once

#include <filesystem>
#include <random>
#include <string>

inline std::string freshDirectory(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = std::filesystem::current_path() / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(path))
      return (path.root_directory() / path.relative_path()).generic_u8string();
  }
  return "";
}
