// The outgoing converters: one platform value into one middleware item.
#include <locale.h>

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>

#include "BitVar.hxx"
#include "CharVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "LongVar.hxx"
#include "QelNumberText.h"
#include "QelNumeric.h"
#include "TextVar.hxx"
#include "UIntegerVar.hxx"
#include "qel2var.h"
#include "qel2varItems.h"

namespace {

// The platform formats with the C library, which follows the thread's locale:
// the texts sent to devices are to be the same in every locale.
class CLocaleScope {
 public:
  // uselocale changes only the calling thread's locale and returns the one it replaces; the
  // destructor puts that one back, so nested scopes unwind in order.
  CLocaleScope() : m_previous(uselocale(cLocale())) {}
  ~CLocaleScope() { uselocale(m_previous); }
  // Without copies, the saved locale is restored exactly once.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  static locale_t cLocale() {
    // The C locale is made once, on first use, and then shared by every scope; the code shown
    // never frees it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
  }
  locale_t m_previous;
};

// The integer a bit, char or integer variable holds; an unsigned one stays
// unsigned. False for the other kinds.
bool integerOf(const Variable& value, int64_t& number) {
  switch (value.isA()) {
    case BIT_VAR:
      // A bit gives exactly 1 or 0.
      number = static_cast<const BitVar&>(value).getValue() ? 1 : 0;
      return true;
    case CHAR_VAR:
      // The cast goes through unsigned char, so a char code lies in 0 ... 255: the char 0xFF gives
      // 255, not -1.
      number = static_cast<unsigned char>(static_cast<const CharVar&>(value).getValue());
      return true;
    case INTEGER_VAR:
      number = static_cast<const IntegerVar&>(value).getValue();
      return true;
    case LONG_VAR:
      number = static_cast<const LongVar&>(value).getValue();
      return true;
    case UINTEGER_VAR:
      // A uint32 value fits in int64_t with its sign kept, so 4294967295 stays positive.
      number = static_cast<const UIntegerVar&>(value).getValue();
      return true;
    // Float, text and any other kinds give false, and putInteger then writes nothing.
    default:
      return false;
  }
}

// Integer kinds are widened to double after integerOf, so this accepts every kind integerOf does,
// plus floats.
bool doubleOf(const Variable& value, double& number) {
  if (value.isA() == FLOAT_VAR) {
    number = static_cast<const FloatVar&>(value).getValue();
    return true;
  }
  int64_t integer = 0;
  if (!integerOf(value, integer)) return false;
  number = static_cast<double>(integer);
  return true;
}

CharString formatted(const Variable& value, const char* format) {
  // The C locale holds only until formatValue returns, and the thread's locale comes back
  // afterwards.
  const CLocaleScope locale;
  return value.formatValue(CharString(format));
}

// A text variable's text; any other value as the platform formats it.
CharString textOf(const Variable& value) {
  // A text goes out as it is, without formatting or locale.
  if (value.isA() == TEXT_VAR) return static_cast<const TextVar&>(value).getString();
  return formatted(value, "");
}

// Narrowing keeps the low bits; widening keeps the sign the variable has.
template <class Item>
Item fromInteger(int64_t number) {
  return static_cast<Item>(number);
}

template <class Item>
Item fromCharCode(int64_t number) {
  // Only the low byte of the code is kept: 0x141 gives 65.
  return static_cast<Item>(number & 0xFF);
}

// These adapters have the exact Item(double) signature that putFloat and putTextNumber take as a
// template argument.
longlong roundedLongLong(double number) {
  return roundToLongLong(number);
}
int32_t roundedLong(double number) {
  return roundToInt32(number);
}
int16_t roundedShort(double number) {
  // The rounded 32-bit value keeps its low 16 bits: 70000 gives 4464.
  return static_cast<int16_t>(roundToInt32(number));
}
int8_t roundedChar(double number) {
  // The rounded value keeps its low 8 bits: 300 gives 44.
  return static_cast<int8_t>(roundToInt32(number));
}
double asDouble(double number) {
  return number;
}
float asFloat(double number) {
  return nearestFloat(number);
}

template <class Item, Item (*Make)(int64_t)>
bool putInteger(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  int64_t number = 0;
  // The && stops early, so the buffer stays untouched when the value is not an integer kind.
  return integerOf(value, number) && putItem(buffer, length, subindex, Make(number));
}

template <class Item, Item (*Make)(double)>
bool putFloat(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  double number = 0.0;
  // Integer kinds pass too, through doubleOf.
  return doubleOf(value, number) && putItem(buffer, length, subindex, Make(number));
}

template <class Item, Item (*Make)(double)>
bool putTextNumber(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // Any kind is accepted: a non-text value is formatted in the C locale and its leading number
  // read back, so only a slot that does not fit makes this fail.
  return putItem(buffer, length, subindex, Make(textNumber(textOf(value).c_str())));
}

uint8_t bit(bool on) {
  // A bool goes into one byte holding 1 or 0.
  return on ? 1 : 0;
}

uint8_t charBit(int64_t number) {
  // Only the low byte counts: 256 gives 0.
  return bit((number & 0xFF) != 0);
}

}  // namespace

bool qel2var::oAll2LLong(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putInteger<longlong, fromInteger<longlong>>(buffer, length, subindex, value);
}
bool qel2var::oAll2Long(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putInteger<int32_t, fromInteger<int32_t>>(buffer, length, subindex, value);
}
bool qel2var::oAll2Short(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putInteger<int16_t, fromInteger<int16_t>>(buffer, length, subindex, value);
}
bool qel2var::oAll2Double(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // The int64_t value becomes the nearest double, which may drop low digits above 2^53.
  return putInteger<double, fromInteger<double>>(buffer, length, subindex, value);
}
bool qel2var::oAll2Float(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putInteger<float, fromInteger<float>>(buffer, length, subindex, value);
}
bool qel2var::oAll2Bool(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // isTrue serves every kind, so this fails only when the slot does not fit.
  return putItem(buffer, length, subindex, bit(value.isTrue()));
}
bool qel2var::oAll2Char(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // The low 8 bits are kept: 200 gives -56 as int8_t.
  return putInteger<int8_t, fromInteger<int8_t>>(buffer, length, subindex, value);
}

bool qel2var::oFloat2LLong(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putFloat<longlong, roundedLongLong>(buffer, length, subindex, value);
}
bool qel2var::oFloat2Long(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putFloat<int32_t, roundedLong>(buffer, length, subindex, value);
}
bool qel2var::oFloat2Short(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putFloat<int16_t, roundedShort>(buffer, length, subindex, value);
}
bool qel2var::oFloat2Double(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putFloat<double, asDouble>(buffer, length, subindex, value);
}
bool qel2var::oFloat2Float(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // nearestFloat narrows the double to a float.
  return putFloat<float, asFloat>(buffer, length, subindex, value);
}
bool qel2var::oFloat2Char(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putFloat<int8_t, roundedChar>(buffer, length, subindex, value);
}

bool qel2var::oText2LLong(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putTextNumber<longlong, roundedLongLong>(buffer, length, subindex, value);
}
bool qel2var::oText2Long(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putTextNumber<int32_t, roundedLong>(buffer, length, subindex, value);
}
bool qel2var::oText2Short(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putTextNumber<int16_t, roundedShort>(buffer, length, subindex, value);
}
bool qel2var::oText2Double(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putTextNumber<double, asDouble>(buffer, length, subindex, value);
}
bool qel2var::oText2Float(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putTextNumber<float, asFloat>(buffer, length, subindex, value);
}
bool qel2var::oText2Bool(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  longlong number = 0;
  // The text is read with scanLongLong as an integer, not with textNumber as in the other text
  // converters.
  scanLongLong(textOf(value).c_str(), number);
  return putItem(buffer, length, subindex, bit(number != 0));
}
bool qel2var::oText2Char(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // The first byte of the text becomes the item.
  return putItem(buffer, length, subindex, static_cast<int8_t>(textOf(value).c_str()[0]));
}

bool qel2var::oChar2LLong(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // Only the code's low byte reaches the item, so a code of 321 is sent as 65.
  return putInteger<longlong, fromCharCode<longlong>>(buffer, length, subindex, value);
}
bool qel2var::oChar2Long(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putInteger<int32_t, fromCharCode<int32_t>>(buffer, length, subindex, value);
}
bool qel2var::oChar2Short(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putInteger<int16_t, fromCharCode<int16_t>>(buffer, length, subindex, value);
}
bool qel2var::oChar2Double(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putInteger<double, fromCharCode<double>>(buffer, length, subindex, value);
}
bool qel2var::oChar2Float(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putInteger<float, fromCharCode<float>>(buffer, length, subindex, value);
}
bool qel2var::oChar2Bool(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // A code whose low byte is zero gives false.
  return putInteger<uint8_t, charBit>(buffer, length, subindex, value);
}

bool qel2var::oInt2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // putText frees the slot's old pointer, so the slot must hold either null or a text made with
  // new[].
  return putText(buffer, length, subindex, formatted(value, ""));
}
bool qel2var::oUInt2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putText(buffer, length, subindex, formatted(value, ""));
}
bool qel2var::oFloat2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  std::string upper = formatted(value, "").c_str();
  // Upper case lets one test find an exponent written as either 'e' or 'E'.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  CharString text(upper.c_str());
  try {
    // A default text such as 1.5e+10 is formatted again with %e, and one such as 2.5 with %f; one
    // with neither, such as 7, stays as it is.
    if (std::strchr(text.c_str(), 'E') != nullptr) {
      text = formatted(value, "%e");
    } else if (std::strchr(text.c_str(), '.') != nullptr) {
      text = formatted(value, "%f");
    }
  } catch (const std::invalid_argument&) {
    return false;  // not a number: no floating format fits it
  }
  return putText(buffer, length, subindex, text);
}
bool qel2var::oBool2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  // Always "1" or "0", whatever the platform's own text for a bool.
  return putText(buffer, length, subindex, value.isTrue() ? "1" : "0");
}
bool qel2var::oText2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  return putText(buffer, length, subindex, textOf(value));
}
bool qel2var::oChar2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value) {
  int64_t number = 0;
  // Only integer kinds give a code.
  if (!integerOf(value, number)) return false;
  const char code = static_cast<char>(number & 0xFF);
  // Code 0 gives an empty text, not a one-byte text holding '\0'.
  return putText(buffer, length, subindex, code == '\0' ? CharString() : CharString(&code, 1));
}
