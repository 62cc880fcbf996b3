// A request line of the server stand-in's loopback listener: any bytes either give a
// request or a LineError; the values of a set, formatted, read back as the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LineProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  LineRequest request;
  try {
    request = parseRequestLine(line);
  } catch (const LineError&) {
    return 0;
  }
  if (request.verb != LineRequest::Set) return 0;
  const std::string values = formatLineData(request.values);
  // Escapes may make the text longer than a request line can be.
  const std::string asked = "set d p " + values;
  if (asked.size() > kLineMaxLength) return 0;
  const std::string again = formatLineData(parseRequestLine(asked).values);
  if (again != values) std::abort();
  return 0;
}
