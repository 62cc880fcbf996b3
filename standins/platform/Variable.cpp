/*
 * Implements the value classes declared in Variable.hxx and the type-code helper from
 * VariableType.hxx. Scalars, texts, times and lists each give a default text through
 * `formatValue()`, and a text shaped by a printf-style format through `formatValue(format)`. A
 * format is first reduced to its single conversion letter, then checked against the letters the
 * value type allows, then printed into a buffer sized by a measuring `snprintf` pass. Lists hold
 * their items as owned clones and format, compare and copy them item by item.
 */
#include "Variable.hxx"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "DynVar.hxx"
#include "TextVar.hxx"
#include "TimeVar.hxx"

// The scalar codes sit 0x10000 apart with their list codes exactly `DYN_VAR_OFFSET` higher, so
// INTEGER_VAR 0x50000 maps to DYNINTEGER_VAR 0xF0000; any list code maps to DYNDYN_VAR.
VariableType dynTypeOf(VariableType elementType) {
  if (elementType >= TIME_VAR && elementType <= CHAR_VAR) {
    return static_cast<VariableType>(elementType + DYN_VAR_OFFSET);
  }
  if (elementType >= DYNTIME_VAR && elementType <= DYNDYN_VAR) return DYNDYN_VAR;
  return NOTYPE_VAR;
}

Variable::~Variable() = default;

bool Variable::isDynVar() const {
  return dynamic_cast<const DynVar*>(this) != nullptr;
}

namespace {
template <class... Args>
CharString formatted(const char* fmt, Args... args) {
  // 64 bytes hold every text made here, the longest being a `%.17g` double.
  char buffer[64];
  snprintf(buffer, sizeof buffer, fmt, args...);
  return CharString(buffer);
}
}  // namespace

CharString formatScalar(bool value) {
  return value ? "1" : "0";
}
CharString formatScalar(char value) {
  return CharString(&value, 1);
}
CharString formatScalar(int32_t value) {
  return formatted("%" PRId32, value);
}
CharString formatScalar(uint32_t value) {
  return formatted("%" PRIu32, value);
}
CharString formatScalar(double value) {
  // Seventeen significant digits are enough for the text to read back as the same double.
  return formatted("%.17g", value);
}

bool TextVar::isEqual(const Variable& other) const {
  return other.isA() == TEXT_VAR && static_cast<const TextVar&>(other).text_ == text_;
}

CharString TextVar::formatValue() const {
  return CharString("\"") + text_ + "\"";
}

TimeVar TimeVar::fromMilliSeconds(int64_t milliSeconds) {
  return TimeVar(milliSeconds / 1000, (milliSeconds % 1000) * 1000000);
}

int64_t TimeVar::toMilliSeconds() const {
  // A negative time borrows its fraction's second first: the seconds of the earliest
  // milliseconds times 1000 lie below the range, that time itself does not.
  const int64_t borrowed = seconds_ < 0 ? 1 : 0;
  // On overflow of the multiplication or the addition the result saturates toward the sign of the
  // seconds.
  int64_t milliSeconds = 0;
  if (__builtin_mul_overflow(seconds_ + borrowed, int64_t{1000}, &milliSeconds) ||
      __builtin_add_overflow(milliSeconds, nanos_ / 1000000 - 1000 * borrowed, &milliSeconds)) {
    return seconds_ < 0 ? INT64_MIN : INT64_MAX;
  }
  return milliSeconds;
}

void TimeVar::setValue(int64_t seconds, int64_t nanoSeconds) {
  constexpr int64_t kNanosPerSecond = 1000000000;
  // Normalises so that `nanos_` always lies in 0 .. 999999999; for example seconds 5 and
  // nanoSeconds -1 give carry 0 and rest -1, corrected to rest 999999999 and carry -1, so seconds
  // 4.
  int64_t carry = nanoSeconds / kNanosPerSecond;
  int64_t rest = nanoSeconds % kNanosPerSecond;
  if (rest < 0) {
    rest += kNanosPerSecond;
    --carry;
  }
  seconds_ = seconds + carry;
  nanos_ = static_cast<int32_t>(rest);
}

bool TimeVar::isEqual(const Variable& other) const {
  if (other.isA() != TIME_VAR) return false;
  const auto& time = static_cast<const TimeVar&>(other);
  return time.seconds_ == seconds_ && time.nanos_ == nanos_;
}

CharString TimeVar::formatValue() const {
  const time_t seconds = static_cast<time_t>(seconds_);
  // The text is in UTC, with the milliseconds taken from the fractional part.
  struct tm parts {};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%04d.%02d.%02d %02d:%02d:%02d.%03d", parts.tm_year + 1900,
           parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, getMilliSeconds());
  return CharString(buffer);
}

DynVar::DynVar(const DynVar& other) : Variable(other), elementType_(other.elementType_) {
  items_.reserve(other.items_.size());
  // A deep copy: each item is cloned, so the copy owns items of its own.
  for (const auto& item : other.items_) items_.emplace_back(item->clone());
}

DynVar& DynVar::operator=(const DynVar& other) {
  if (this != &other) {
    // Built as a full copy first, so that `*this` is replaced only once every clone exists.
    DynVar copy(other);
    *this = std::move(copy);
  }
  return *this;
}

DynVar::~DynVar() = default;

const Variable* DynVar::getAt(uint32_t index) const {
  return index < items_.size() ? items_[index].get() : nullptr;
}

Variable* DynVar::getAt(uint32_t index) {
  return index < items_.size() ? items_[index].get() : nullptr;
}

bool DynVar::accepts(const Variable& value) const {
  // A list of type NOTYPE_VAR takes any value, and a DYNDYN_VAR list takes any list whatever its
  // element type.
  return elementType_ == NOTYPE_VAR || value.isA() == elementType_ ||
         (elementType_ == DYNDYN_VAR && value.isDynVar());
}

bool DynVar::append(Variable* value) {
  // The list owns `value` from here on: a null or refused value is deleted on return, so the
  // caller must not use it again.
  std::unique_ptr<Variable> owned(value);
  if (!owned || !accepts(*owned)) return false;
  items_.push_back(std::move(owned));
  return true;
}

bool DynVar::append(const Variable& value) {
  if (!accepts(value)) return false;
  items_.emplace_back(value.clone());
  return true;
}

bool DynVar::isEqual(const Variable& other) const {
  const auto* list = dynamic_cast<const DynVar*>(&other);
  // Lists are equal only when their element types and lengths match and each pair of items is
  // equal in order.
  if (!list || list->elementType_ != elementType_ || list->items_.size() != items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]->isEqual(*list->items_[i])) return false;
  }
  return true;
}

CharString DynVar::formatValue() const {
  CharString text("[");
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) text += ", ";
    text += items_[i]->formatValue();
  }
  text += "]";
  return text;
}

CharString Variable::formatValue(const CharString& format) const {
  // Only the empty format is accepted here; a class that allows format texts overrides this
  // method.
  if (!format.isEmpty()) {
    throw std::invalid_argument(std::string("format text '") + format.c_str() + "' does not fit this value");
  }
  return formatValue();
}

namespace {
constexpr const char* kIntegerConversions = "diouxXc";
constexpr const char* kFloatingConversions = "eEfFgGaA";

// The one conversion letter of a format text made of flags, width and precision
// only; throws std::invalid_argument for any other format text.
char conversionOf(const CharString& format) {
  char conversion = '\0';
  const char* text = format.c_str();
  // `%%` is skipped as a literal percent sign; each other `%` must be followed by flags, width and
  // precision and then one letter. A second conversion, or a `%` at the very end, clears the
  // result so that the throw below follows.
  for (size_t i = 0; text[i] != '\0'; ++i) {
    if (text[i] != '%') continue;
    ++i;
    if (text[i] == '%') continue;
    while (text[i] != '\0' && strchr("-+ #0123456789.", text[i])) ++i;
    if (text[i] == '\0' || conversion != '\0') {
      conversion = '\0';
      break;
    }
    conversion = text[i];
  }
  if (conversion == '\0') {
    throw std::invalid_argument(std::string("format text '") + text + "' needs exactly one conversion");
  }
  return conversion;
}

void requireConversion(const CharString& format, char conversion, const char* allowed) {
  if (!strchr(allowed, conversion)) {
    throw std::invalid_argument(std::string("format text '") + format.c_str() + "' does not fit this value");
  }
}

template <class T>
CharString printed(const CharString& format, T value) {
  // The first pass writes nothing and only measures the length; the second writes into a buffer
  // one byte longer, to make room for the terminating NUL.
  const int length = snprintf(nullptr, 0, format.c_str(), value);
  if (length < 0) throw std::invalid_argument(std::string("format text '") + format.c_str() + "' fails");
  std::string text(static_cast<size_t>(length) + 1, '\0');
  snprintf(&text[0], text.size(), format.c_str(), value);
  return CharString(text.c_str(), static_cast<size_t>(length));
}

// Integers take integer conversions as they are and floating ones as a double.
template <class T>
CharString formatInteger(T value, const CharString& format) {
  const char conversion = conversionOf(format);
  // A floating conversion prints the integer as a double, so 3 with "%.2f" gives "3.00".
  if (strchr(kFloatingConversions, conversion)) return printed(format, static_cast<double>(value));
  requireConversion(format, conversion, kIntegerConversions);
  return printed(format, value);
}
}  // namespace

CharString formatScalar(bool value, const CharString& format) {
  return formatInteger(static_cast<int>(value), format);
}
CharString formatScalar(char value, const CharString& format) {
  // Widened through unsigned char, so a byte 0xE9 prints as 233 with "%d" rather than as a
  // negative number.
  return formatInteger(static_cast<int>(static_cast<unsigned char>(value)), format);
}
CharString formatScalar(int32_t value, const CharString& format) {
  return formatInteger(value, format);
}
CharString formatScalar(uint32_t value, const CharString& format) {
  return formatInteger(value, format);
}
CharString formatScalar(double value, const CharString& format) {
  requireConversion(format, conversionOf(format), kFloatingConversions);
  return printed(format, value);
}

CharString TextVar::formatValue(const CharString& format) const {
  // Unlike `formatValue()`, the empty format gives the text without quotes.
  if (format.isEmpty()) return text_;
  requireConversion(format, conversionOf(format), "s");
  return printed(format, text_.c_str());
}

CharString DynVar::formatValue(const CharString& format) const {
  // A list takes only the empty format; its items are formatted with that empty format, so texts
  // inside the list come out unquoted.
  if (!format.isEmpty()) return Variable::formatValue(format);
  CharString text("[");
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) text += ", ";
    text += items_[i]->formatValue(format);
  }
  text += "]";
  return text;
}
