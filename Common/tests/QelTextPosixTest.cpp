// The value holders' texts under a POSIX locale whose decimal separator is a comma.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <string>

#include "QelTexts.h"

namespace {

// The texts do not follow the locale: scripts/test generates de_DE.UTF-8,
// whose decimal separator is a comma.
TEST(Qel, DecimalCommaLocaleGivesTheSameTexts) {
  const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(german, static_cast<locale_t>(nullptr))
      << "locale de_DE.UTF-8 is missing (scripts/test makes it)";
  const locale_t previous = uselocale(german);
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
  const std::string probed = probe;

  const std::string doubles = initOf(1004, {"1.25", "2.5e3"});
  const std::string floats = initOf(1005, {"0.5"});
  const std::string comma = initOf(1004, {"1,25"});

  uselocale(previous);
  freelocale(german);
  EXPECT_EQ(probed, "0,5");
  EXPECT_EQ(doubles, "1.25000000000000000000, 2500.00000000000000000000");
  EXPECT_EQ(floats, "0.500000000000");
  EXPECT_EQ(comma, "1.00000000000000000000");
}

}  // namespace
