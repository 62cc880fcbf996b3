/*
 * Turns the text of a simulated-device file into a SimModel. readSimDevices reads the file,
 * bounded by kSimFileMaxSize, and hands its text to parseSimDevices. That goes line by line: blank
 * and comment lines are skipped, and each other line is split into fields. A "property" line
 * places a property in the model and makes it the current one, and the "tag" lines after it add
 * tags to it. A bad field throws std::invalid_argument, which the loop rethrows as
 * std::runtime_error with the source and line number.
 */
#include "SimFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "RegularFile.hxx"

namespace {

// Steps of a counter beyond this would not count in whole numbers any more.
constexpr double kMaxStep = 1e15;

[[noreturn]] void fail(const char* source, int line, const std::string& reason) {
  throw std::runtime_error(std::string(source) + ":" + std::to_string(line) + ": " + reason);
}

// White space as a stream reads it.
constexpr const char* kBlanks = " \t\n\v\f\r";

// Split by hand: a stream per line would cost more than the rest of the parse.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  for (size_t start = line.find_first_not_of(kBlanks); start != std::string::npos;) {
    const size_t end = line.find_first_of(kBlanks, start);
    fields.push_back(line.substr(start, end - start));
    // At the end of the line `end` is npos, which ends the loop; otherwise the run of blanks is
    // skipped, so "  a \t b" gives "a" and "b".
    start = end == std::string::npos ? end : line.find_first_not_of(kBlanks, end);
  }
  return fields;
}

int64_t periodOf(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long long period = std::strtoll(text.c_str(), &end, 10);
  // strtoll leaves `end` on the first character it did not use, so "12x" is refused; "" is refused
  // outright. The period must lie in 1 ... SimProperty::kMaxPeriodMs.
  if (text.empty() || *end != '\0' || errno != 0 || period < 1 || period > SimProperty::kMaxPeriodMs) {
    throw std::invalid_argument("bad period " + text);
  }
  return period;
}

// The delay of a property's first step: 1 ... its period.
int64_t firstStepOf(const std::string& text, int64_t period) {
  char* end = nullptr;
  errno = 0;
  const long long first = std::strtoll(text.c_str(), &end, 10);
  // With a period of 1000, "250" is taken, while "0" and "1001" are refused.
  if (text.empty() || *end != '\0' || errno != 0 || first < 1 || first > period) {
    throw std::invalid_argument("bad first step " + text);
  }
  return first;
}

double stepOf(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double step = std::strtod(text.c_str(), &end);
  // The test is written as a negated <= so that NaN, for which every comparison is false, is
  // refused along with infinity and steps beyond kMaxStep.
  if (text.empty() || *end != '\0' || errno != 0 || !(std::fabs(step) <= kMaxStep)) {
    throw std::invalid_argument("bad step " + text);
  }
  return step;
}

// tag <name> <type> constant <value> | counter <value> <step> | list <value>...
void addTag(SimProperty& property, const std::vector<std::string>& fields) {
  // Fields 0 to 4 are "tag", name, type, generator and first value.
  if (fields.size() < 5) throw std::invalid_argument("incomplete tag");
  const SimValue::Type type = SimValue::typeNamed(fields[2]);
  const std::string& generator = fields[3];
  SimValue value = SimValue::parse(type, fields[4]);
  // A constant takes exactly five fields and a counter exactly six; any other count ends in "bad
  // generator".
  if (generator == "constant" && fields.size() == 5) {
    property.addTag(fields[1], std::move(value), SimGenerator::constant());
  } else if (generator == "counter" && fields.size() == 6) {
    property.addTag(fields[1], std::move(value), SimGenerator::counter(stepOf(fields[5])));
  } else if (generator == "list") {
    // The first value is the start; the steps go on from the second.
    std::vector<SimValue> items;
    for (size_t i = 5; i < fields.size(); ++i) items.push_back(SimValue::parse(type, fields[i]));
    // The first value goes last, so that after it the items run in turn and the cycle comes back
    // to it: "list 1 2 3" gives the items {2, 3, 1} and the values 1, 2, 3, 1, 2 and so on.
    items.push_back(value);
    property.addTag(fields[1], std::move(value), SimGenerator::list(std::move(items)));
  } else {
    throw std::invalid_argument("bad generator " + generator);
  }
}

}  // namespace

SimModel parseSimDevices(const std::string& text, const char* source, int64_t startMs) {
  if (text.size() > kSimFileMaxSize) fail(source, 0, "file too large");
  SimModel model;
  SimProperty* current = nullptr;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Checked before the comment test, so an overlong comment line fails too.
    if (line.size() > kSimFileMaxLine) fail(source, number, "line too long");
    const size_t first = line.find_first_not_of(kBlanks);
    // Skipped lines still count, so the reported numbers match the lines of the file.
    if (first == std::string::npos || line[first] == '#') continue;
    // This is never empty, because the line has a character that is not a blank.
    const std::vector<std::string> fields = fieldsOf(line);
    try {
      if (fields[0] == "property") {
        if (fields.size() != 4 && fields.size() != 5) {
          throw std::invalid_argument("property needs device, name and period");
        }
        const int64_t period = periodOf(fields[3]);
        // Without a fifth field, the first step comes one full period after `startMs`.
        const int64_t first = fields.size() == 5 ? firstStepOf(fields[4], period) : period;
        current = &model.place(fields[1], fields[2], SimProperty(period, startMs, first));
      } else if (fields[0] == "tag") {
        if (current == nullptr) throw std::invalid_argument("tag before any property");
        addTag(*current, fields);
      } else {
        throw std::invalid_argument("unknown line " + fields[0]);
      }
    } catch (const std::invalid_argument& ex) {
      fail(source, number, ex.what());
    }
  }
  return model;
}

SimModel readSimDevices(const char* path, int64_t startMs) {
  return parseSimDevices(readRegularFile(path, kSimFileMaxSize), path, startMs);
}
