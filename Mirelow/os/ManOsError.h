// The failure of a call into the operating system: "<what>: <system message>".
#pragma once

#include <stdexcept>
#include <string>

class ManOsError : public std::runtime_error {
 public:
  ManOsError(const std::string& what, const std::string& systemMessage)
      : std::runtime_error(what + ": " + systemMessage) {}
};
