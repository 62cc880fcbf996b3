// A new folder in the system's temporary folder, on POSIX and Windows alike ("" when none
// could be made).
#pragma once

#include <filesystem>
#include <random>
#include <string>

inline std::string freshDirectory(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(path)) return path.string();
  }
  return "";
}
