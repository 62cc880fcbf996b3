#ifndef HARNWICK_TESTS_LOGGEDLINE_H
#define HARNWICK_TESTS_LOGGEDLINE_H

#include <gtest/gtest.h>

#include <string>

// `printed` has `line` as the text of one of its lines; an empty `line`
// means that nothing was printed.
inline void expectLogged(const std::string& printed, const char* line) {
  if (*line == '\0') {
    EXPECT_EQ(printed, "");
  } else {
    EXPECT_NE(printed.find(std::string(line) + "\n"), std::string::npos) << printed;
  }
}

#endif
