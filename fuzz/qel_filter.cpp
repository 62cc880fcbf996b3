// Address filters: the first line of the input is the pattern, every further
// line a text applied to each part. A pattern without '*' matches its own
// text as an address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QelFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\n');
  const std::string pattern = input.substr(0, end).c_str();
  qelFilt filter;
  filter.set(pattern.c_str());
  if (pattern.find('*') == std::string::npos && !filter.refApply(pattern.c_str())) std::abort();
  for (size_t start = end; start != std::string::npos && start < input.size();) {
    const size_t next = input.find('\n', start + 1);
    const std::string text =
        input.substr(start + 1, next == std::string::npos ? next : next - start - 1).c_str();
    filter.devApply(text.c_str());
    filter.propApply(text.c_str());
    filter.tagApply(text.c_str());
    filter.refApply(text.c_str());
    start = next;
  }
  return 0;
}
