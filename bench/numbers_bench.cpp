// The toolkit's floating-point reader against the C library's strtod, both over the same
// texts of the kinds a value conversion meets (short decimals, "%f" and "%e" output,
// integers, seventeen significant digits), and over texts at and below the smallest normal
// double, where the reader decides whether to report an underflow; the time is that of one text.
// Also the costly shapes: a short number before a long text, long texts of many digits, texts
// that agree with a subnormal or the half-way point below the least normal double to their last
// digit, and hexadecimal subnormals.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "CLocaleNumbers.h"
#include "RatioReporter.h"

namespace {

using Texts = std::vector<std::string>;

const Texts kTexts = {"3.14159",
                      "-273.15",
                      "0.1",
                      "42",
                      "123.456000",
                      "1.234560e+02",
                      "6.02214076e23",
                      "-1.5e-7",
                      "0.30000000000000004",
                      "1.7976931348623157e308",
                      "2.5",
                      "100000"};

// Subnormal results, exact and not.
const Texts kSubnormalTexts = {"4.9406564584124654e-324",
                               "1e-310",
                               "-3.5e-320",
                               "1.1125369292536007e-308",
                               "2.2250738585072009e-308",
                               "0.0000000000000000000000000000000000000000000000000001e-270"};
// The smallest normal number, written as it is printed, longer, and reached by rounding from
// below and from above.
const Texts kSmallestNormalTexts = {"2.2250738585072014e-308",
                                    "2.2250738585072012e-308",
                                    "2.225073858507201383090232717332e-308",
                                    "2.2250738585072011e-308",
                                    "-2.22507385850720139e-308",
                                    "22250738585072013.8e-324"};
// Hexadecimal subnormal doubles, exact and not.
const Texts kHexSubnormalTexts = {"0x1.8p-1074",           "0x0.0000000000001p-1022", "-0x1.23456p-1060",
                                  "0x1.fffffffffffffp-1023", "0x1.00000000001p-1070",  "0x0.8p-1030"};

// "1.5 " before a mebibyte of other text: only the number's own characters should cost.
Texts shortNumberBeforeLongText() {
  return {"1.5 " + std::string(size_t{1} << 20, 'x')};
}

// Long texts of digits, most of them not zero, of `length` characters: an integer, a fraction and both.
Texts manyDigitTexts(size_t length) {
  std::string digits;
  for (size_t i = 0; digits.size() < length; ++i) digits += std::to_string(i * 7919 % 1000003);
  digits.resize(length);
  return {digits, "0." + digits.substr(2), digits.substr(0, length / 2) + "." + digits.substr(length / 2 + 1) + "e-5"};
}

// The exact decimal digits of a value at or below the least normal double, to their last one,
// as the value, its last digit one up and one more digit after it.
void addToTheLastDigit(long double value, Texts& texts) {
  char exact[1200];
  std::snprintf(exact, sizeof exact, "%.1100Le", value);
  std::string text = exact;
  const size_t mark = text.find('e');
  const std::string exponent = text.substr(mark);
  text.erase(text.find_last_not_of('0', mark - 1) + 1);
  texts.push_back(text + exponent);
  std::string up = text;
  ++up.back();
  texts.push_back(up + exponent);
  texts.push_back(text + "1" + exponent);
}

// Subnormal doubles and the number half-way between the least normal one and the double below
// it (tinier texts round below the normal range), written to their last digit of 700 to 770.
Texts textsToTheLastDigit() {
  Texts texts;
  for (const double subnormal : {0x1.23456789abcdep-1023, 0x0.fedcba9876543p-1022, 0x1p-1060})
    addToTheLastDigit(subnormal, texts);
  addToTheLastDigit(static_cast<long double>(DBL_MIN) - std::ldexp(1.0L, -1076), texts);
  return texts;
}

using Read = double (*)(const char*, char**);

void readEachText(benchmark::State& state, const Texts& texts, Read read) {
  size_t next = 0;
  for (auto _ : state) {
    char* end = nullptr;
    double value = read(texts[next].c_str(), &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
}

double strtodOf(const char* text, char** end) {
  return std::strtod(text, end);
}

// A kind of text, read by the reader and by strtod as "BM_ToDouble<name>" and "BM_Strtod<name>",
// and the summary's line of their ratio.
struct Kind {
  std::string name;
  std::string what;
  Texts texts;
  std::string toDoubleName = "BM_ToDouble" + name;
  std::string strtodName = "BM_Strtod" + name;
  std::string ratioName = "toDouble / strtod" + what;
};

void registerBoth(const Kind& kind) {
  for (const auto& [name, read] : {std::pair<std::string, Read>{kind.toDoubleName, CLocaleNumbers::toDouble},
                                   std::pair<std::string, Read>{kind.strtodName, strtodOf}}) {
    benchmark::RegisterBenchmark(name.c_str(), [texts = kind.texts, read = read](benchmark::State& state) {
      readEachText(state, texts, read);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Kind> kinds = {{"", "", kTexts},
                             {"Subnormal", ", subnormal", kSubnormalTexts},
                             {"SmallestNormal", ", smallest normal", kSmallestNormalTexts},
                             {"HexSubnormal", ", hexadecimal subnormal", kHexSubnormalTexts},
                             {"BeforeLongText", ", \"1.5 \" before 1 MiB of text", shortNumberBeforeLongText()}};
  for (const size_t length : {size_t{1} << 16, size_t{100000}, size_t{1} << 20}) {
    const std::string digits = std::to_string(length);
    kinds.push_back({"ManyDigits/" + digits, ", " + digits + " digits", manyDigitTexts(length)});
  }
  kinds.push_back({"ToTheLastDigit", ", subnormal or half-way to the last digit", textsToTheLastDigit()});
  // The usual texts take half of strtod's time; each costly kind at most three times it.
  std::vector<BenchRatio> ratios;
  for (const Kind& kind : kinds) {
    registerBoth(kind);
    const bool usual = kind.name.empty();
    ratios.push_back({kind.ratioName.c_str(), kind.toDoubleName.c_str(), kind.strtodName.c_str(),
                      usual ? "goal: at most 0.5" : "goal: at most 3", nullptr, usual ? 0.0 : 3.0});
  }
  return runBenchmarksWithRatios(argc, argv, ratios);
}
