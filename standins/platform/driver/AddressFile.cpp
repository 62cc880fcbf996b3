#include "AddressFile.hxx"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "RegularFile.hxx"

namespace {

[[noreturn]] void fail(const char* source, int line, const std::string& reason) {
  throw std::runtime_error(std::string(source) + ":" + std::to_string(line) + ": " + reason);
}

// The next blank-separated field of `line` from `position` on; empty at the end.
std::string nextField(const std::string& line, size_t& position) {
  const size_t start = line.find_first_not_of(" \t", position);
  if (start == std::string::npos) {
    position = line.size();
    return std::string();
  }
  const size_t end = line.find_first_of(" \t", start);
  position = end == std::string::npos ? line.size() : end;
  return line.substr(start, position - start);
}

// A decimal number in 0 .. max.
bool readNumber(const std::string& field, unsigned long long max, unsigned long long& value) {
  if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  value = strtoull(field.c_str(), nullptr, 10);
  return errno == 0 && value <= max;
}

AddressConfig parseLine(const std::string& line, const char* source, int number) {
  struct Numeric {
    const char* name;
    unsigned long long max;
    unsigned long long value;
  };
  size_t position = 0;
  AddressConfig config;
  config.element = nextField(line, position).c_str();
  Numeric numbers[] = {
      {"transformation type", INT32_MAX, 0}, {"mode", UINT8_MAX, 0}, {"subindex", UINT16_MAX, 0},
      {"poll period", UINT32_MAX, 0}};
  for (Numeric& numeric : numbers) {
    if (!readNumber(nextField(line, position), numeric.max, numeric.value)) {
      fail(source, number, std::string("bad ") + numeric.name);
    }
  }
  CharString address(line.c_str() + position);
  address.trim();
  if (address.isEmpty()) fail(source, number, "no address");
  config.transformationType = static_cast<int32_t>(numbers[0].value);
  config.mode = static_cast<uint8_t>(numbers[1].value);
  config.subindex = static_cast<uint16_t>(numbers[2].value);
  config.pollMs = static_cast<uint32_t>(numbers[3].value);
  config.address = address;
  return config;
}

}  // namespace

std::vector<AddressConfig> parseAddressConfigs(const std::string& text, const char* source) {
  std::vector<AddressConfig> configs;
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    if (raw.size() > kAddressFileMaxLine) fail(source, number, "line too long");
    CharString line(raw.c_str());
    line.trim();
    if (line.isEmpty() || line.c_str()[0] == '#') continue;
    configs.push_back(parseLine(line.str(), source, number));
  }
  return configs;
}

std::vector<AddressConfig> readAddressConfigs(const char* path) {
  return parseAddressConfigs(readRegularFile(path, kAddressFileMaxSize), path);
}
