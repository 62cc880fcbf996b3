// Reader of the framework stand-in's address file (format in README.md).
#pragma once

#include <string>
#include <vector>

#include "DriverPlatform.hxx"

// Longest line and largest file taken: a million lines of a few hundred bytes each.
constexpr size_t kAddressFileMaxLine = 4096;
constexpr size_t kAddressFileMaxSize = size_t{256} << 20;

// Throws std::runtime_error "<source>:<line>: <reason>" at the first fault.
std::vector<AddressConfig> parseAddressConfigs(const std::string& text, const char* source);
// Throws std::runtime_error "<path>: <reason>" for a file that cannot be read, is no regular
// file or is too large.
std::vector<AddressConfig> readAddressConfigs(const char* path);
