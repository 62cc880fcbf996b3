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
#include <vector>

#include "CLocaleNumbers.h"
#include "RatioReporter.h"

namespace {

constexpr const char* kTexts[] = {"3.14159",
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
constexpr const char* kSubnormalTexts[] = {"4.9406564584124654e-324",
                                           "1e-310",
                                           "-3.5e-320",
                                           "1.1125369292536007e-308",
                                           "2.2250738585072009e-308",
                                           "0.0000000000000000000000000000000000000000000000000001e-270"};
// The smallest normal number, written as it is printed, longer, and reached by rounding from
// below and from above.
constexpr const char* kSmallestNormalTexts[] = {"2.2250738585072014e-308",
                                                "2.2250738585072012e-308",
                                                "2.225073858507201383090232717332e-308",
                                                "2.2250738585072011e-308",
                                                "-2.22507385850720139e-308",
                                                "22250738585072013.8e-324"};

// Hexadecimal subnormal doubles, exact and not.
constexpr const char* kHexSubnormalTexts[] = {"0x1.8p-1074",           "0x0.0000000000001p-1022", "-0x1.23456p-1060",
                                              "0x1.fffffffffffffp-1023", "0x1.00000000001p-1070",  "0x0.8p-1030"};

template <size_t count, class Read>
void readEachText(benchmark::State& state, const char* const (&texts)[count], Read read) {
  size_t next = 0;
  for (auto _ : state) {
    char* end = nullptr;
    double value = read(texts[next], &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    next = next + 1 == count ? 0 : next + 1;
  }
}

template <class Read>
void readEachText(benchmark::State& state, const std::vector<std::string>& texts, Read read) {
  size_t next = 0;
  for (auto _ : state) {
    char* end = nullptr;
    double value = read(texts[next].c_str(), &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
}

// "1.5 " before a mebibyte of other text: only the number's own characters should cost.
const std::vector<std::string>& shortNumberBeforeLongText() {
  static const std::vector<std::string> texts = {"1.5 " + std::string(size_t{1} << 20, 'x')};
  return texts;
}

// Long texts of digits, most of them not zero, of `length` characters: an integer, a fraction and both.
std::vector<std::string> manyDigitTexts(size_t length) {
  std::string digits;
  for (size_t i = 0; digits.size() < length; ++i) digits += std::to_string(i * 7919 % 1000003);
  digits.resize(length);
  return {digits, "0." + digits.substr(2), digits.substr(0, length / 2) + "." + digits.substr(length / 2 + 1) + "e-5"};
}

// The exact decimal digits of a value at or below the least normal double, to their last one,
// as the value, its last digit one up and one more digit after it.
void addToTheLastDigit(long double value, std::vector<std::string>& texts) {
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
const std::vector<std::string>& textsToTheLastDigit() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> made;
    for (const double subnormal : {0x1.23456789abcdep-1023, 0x0.fedcba9876543p-1022, 0x1p-1060})
      addToTheLastDigit(subnormal, made);
    addToTheLastDigit(static_cast<long double>(DBL_MIN) - std::ldexp(1.0L, -1076), made);
    return made;
  }();
  return texts;
}

double strtodOf(const char* text, char** end) {
  return std::strtod(text, end);
}

void BM_ToDouble(benchmark::State& state) {
  readEachText(state, kTexts, CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDouble);

void BM_Strtod(benchmark::State& state) {
  readEachText(state, kTexts, strtodOf);
}
BENCHMARK(BM_Strtod);

void BM_ToDoubleSubnormal(benchmark::State& state) {
  readEachText(state, kSubnormalTexts, CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDoubleSubnormal);

void BM_StrtodSubnormal(benchmark::State& state) {
  readEachText(state, kSubnormalTexts, strtodOf);
}
BENCHMARK(BM_StrtodSubnormal);

void BM_ToDoubleSmallestNormal(benchmark::State& state) {
  readEachText(state, kSmallestNormalTexts, CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDoubleSmallestNormal);

void BM_StrtodSmallestNormal(benchmark::State& state) {
  readEachText(state, kSmallestNormalTexts, strtodOf);
}
BENCHMARK(BM_StrtodSmallestNormal);

void BM_ToDoubleHexSubnormal(benchmark::State& state) {
  readEachText(state, kHexSubnormalTexts, CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDoubleHexSubnormal);

void BM_StrtodHexSubnormal(benchmark::State& state) {
  readEachText(state, kHexSubnormalTexts, strtodOf);
}
BENCHMARK(BM_StrtodHexSubnormal);

void BM_ToDoubleBeforeLongText(benchmark::State& state) {
  readEachText(state, shortNumberBeforeLongText(), CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDoubleBeforeLongText);

void BM_StrtodBeforeLongText(benchmark::State& state) {
  readEachText(state, shortNumberBeforeLongText(), strtodOf);
}
BENCHMARK(BM_StrtodBeforeLongText);

void BM_ToDoubleManyDigits(benchmark::State& state) {
  readEachText(state, manyDigitTexts(static_cast<size_t>(state.range(0))), CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDoubleManyDigits)->Arg(1 << 16)->Arg(100000)->Arg(1 << 20);

void BM_StrtodManyDigits(benchmark::State& state) {
  readEachText(state, manyDigitTexts(static_cast<size_t>(state.range(0))), strtodOf);
}
BENCHMARK(BM_StrtodManyDigits)->Arg(1 << 16)->Arg(100000)->Arg(1 << 20);

void BM_ToDoubleToTheLastDigit(benchmark::State& state) {
  readEachText(state, textsToTheLastDigit(), CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDoubleToTheLastDigit);

void BM_StrtodToTheLastDigit(benchmark::State& state) {
  readEachText(state, textsToTheLastDigit(), strtodOf);
}
BENCHMARK(BM_StrtodToTheLastDigit);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv,
                                 {{"toDouble / strtod", "BM_ToDouble", "BM_Strtod", "goal: at most 0.5"},
                                  {"toDouble / strtod, subnormal", "BM_ToDoubleSubnormal", "BM_StrtodSubnormal",
                                   "goal: at most 3", nullptr, 3},
                                  {"toDouble / strtod, smallest normal", "BM_ToDoubleSmallestNormal",
                                   "BM_StrtodSmallestNormal", "goal: at most 3", nullptr, 3},
                                  {"toDouble / strtod, hexadecimal subnormal", "BM_ToDoubleHexSubnormal",
                                   "BM_StrtodHexSubnormal", "goal: at most 3", nullptr, 3},
                                  {"toDouble / strtod, \"1.5 \" before 1 MiB of text", "BM_ToDoubleBeforeLongText",
                                   "BM_StrtodBeforeLongText", "goal: at most 3", nullptr, 3},
                                  {"toDouble / strtod, 65536 digits", "BM_ToDoubleManyDigits/65536",
                                   "BM_StrtodManyDigits/65536", "goal: at most 3", nullptr, 3},
                                  {"toDouble / strtod, 100000 digits", "BM_ToDoubleManyDigits/100000",
                                   "BM_StrtodManyDigits/100000", "goal: at most 3", nullptr, 3},
                                  {"toDouble / strtod, 1048576 digits", "BM_ToDoubleManyDigits/1048576",
                                   "BM_StrtodManyDigits/1048576", "goal: at most 3", nullptr, 3},
                                  {"toDouble / strtod, subnormal or half-way to the last digit",
                                   "BM_ToDoubleToTheLastDigit", "BM_StrtodToTheLastDigit", "goal: at most 3", nullptr,
                                   3}});
}
