// What only the reader's Windows sources do: the C runtime's integer readers in the "C" locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "CLocaleNumbers.h"

namespace {

// The reader must keep '.' as its point even when the process locale uses a comma.
TEST(CLocaleNumbersWindows, ReadWithAPointUnderADecimalCommaLocale) {
  // Copied, since the pointer setlocale returns may be overwritten by the next setlocale call.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "German_Germany.1252"), nullptr);
  char probe[16];
  // Shows the locale switch took effect for the C library's own formatting, checked below as
  // "0,5".
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  char* end = nullptr;
  const double point = CLocaleNumbers::toDouble("1.25", &end);
  const char pointEnd = *end;
  const double comma = CLocaleNumbers::toDouble("1,25", &end);
  const char commaEnd = *end;
  // Restored before any check, so later tests run in the previous locale.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_STREQ(probe, "0,5");
  EXPECT_EQ(point, 1.25);
  EXPECT_EQ(pointEnd, '\0');
  // Under the "C" locale the comma ends the number, so "1,25" gives 1 and end stops at ','.
  EXPECT_EQ(comma, 1.0);
  EXPECT_EQ(commaEnd, ',');
}

TEST(CLocaleNumbersWindows, NumbersAsTheCLibraryReadsThem) {
  char* end = nullptr;
  EXPECT_EQ(CLocaleNumbers::toFloat("0.5", &end), 0.5f);
  EXPECT_EQ(CLocaleNumbers::toFloat("1e39", &end), HUGE_VALF);
  EXPECT_EQ(CLocaleNumbers::toFloat("-1e39", &end), -HUGE_VALF);
  // A value beyond 32 bits; end stops at the first non-digit.
  EXPECT_EQ(CLocaleNumbers::toLongLong("-9000000000x", &end, 10), -9000000000LL);
  EXPECT_EQ(*end, 'x');
  EXPECT_EQ(CLocaleNumbers::toUnsignedLongLong("ffffffffff", &end, 16), 0xffffffffffULL);
}

}  // namespace
