#ifndef ZAVO_KIV_TESTS_PRINTCAPTURE_H
#define ZAVO_KIV_TESTS_PRINTCAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <string>

// What write(fp) wrote to a FILE, as a string.
template <typename Write>
std::string printed(Write write) {
  char* buffer = nullptr;
  size_t length = 0;
  FILE* fp = open_memstream(&buffer, &length);
  write(fp);
  std::fclose(fp);
  std::string text(buffer, length);
  std::free(buffer);
  return text;
}

#endif
