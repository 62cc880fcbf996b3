// The incoming converters: one middleware item into a new platform value.
#include "BitVar.hxx"
#include "CharVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "QelNumeric.h"
#include "TextVar.hxx"
#include "TimeVar.hxx"
#include "UIntegerVar.hxx"
#include "qel2var.h"
#include "qel2varItems.h"

namespace {

// A new Result of the converted item; with no bytes a Result holding 0.
template <class Item, class Result, class Convert>
Variable* fromItem(const char* buffer, uint16_t length, uint16_t subindex, Convert convert) {
  // The caller gets the object made with new; nullptr means the slot could not be read, which
  // differs from the zero value given for an empty buffer.
  if (length == 0) return new Result();
  Item item{};
  // getItem fails on a null buffer or when (subindex + 1) * sizeof(Item) exceeds length: a
  // longlong at subindex 2 needs 24 bytes.
  if (!getItem(buffer, length, subindex, item)) return nullptr;
  return new Result(convert(item));
}

// Narrowing keeps the low bits.
template <class To>
auto lowBits = [](auto item) { return static_cast<To>(item); };

// The item is widened to double first, so one lambda serves both float and double items.
const auto notZero = [](auto item) { return nonZero(static_cast<double>(item)); };
// A null item pointer becomes an empty literal, so TextVar gets a text and iText2Char reads its
// terminating '\0'.
const auto text = [](const char* item) { return item != nullptr ? item : ""; };

}  // namespace

// 4294967301 (2^32 + 5) keeps its low 32 bits and gives 5.
Variable* qel2var::iLLong2All(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<longlong, IntegerVar>(buffer, length, subindex, lowBits<int32_t>);
}
// A negative item wraps: -1 gives 4294967295.
Variable* qel2var::iLLong2UInt(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<longlong, UIntegerVar>(buffer, length, subindex, lowBits<uint32_t>);
}
// A longlong above 2^53 becomes the nearest double and may lose its lowest digits.
Variable* qel2var::iLLong2Float(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<longlong, FloatVar>(buffer, length, subindex, lowBits<double>);
}
// Only the low 8 bits stay: 321 gives 65.
Variable* qel2var::iLLong2Char(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<longlong, CharVar>(buffer, length, subindex, lowBits<char>);
}
Variable* qel2var::iLLong2Time(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<longlong, TimeVar>(buffer, length, subindex, [](longlong ms) {
    // Seconds rounded down, so a time before the epoch has a fraction in 0 ... 999 ms;
    // the fraction is the remainder, since 1000 x seconds overflows near the lowest item.
    longlong seconds = ms / 1000;
    longlong fraction = ms % 1000;
    // -1500 ms: seconds -1 and fraction -500 become seconds -2 and fraction 500, since 500 ms
    // after -2 s is -1.5 s.
    if (fraction < 0) {
      --seconds;
      fraction += 1000;
    }
    // The fraction in milliseconds is multiplied by 1000000 for TimeVar's second argument: 500 ms
    // gives 500000000.
    return TimeVar(seconds, fraction * 1000000);
  });
}

Variable* qel2var::iLong2All(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<int32_t, IntegerVar>(buffer, length, subindex, lowBits<int32_t>);
}
// Conversion is modulo 2^32: -1 gives 4294967295.
Variable* qel2var::iLong2UInt(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<int32_t, UIntegerVar>(buffer, length, subindex, lowBits<uint32_t>);
}
Variable* qel2var::iLong2Char(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<int32_t, CharVar>(buffer, length, subindex, lowBits<char>);
}

// A short widens to int32_t without changing its value.
Variable* qel2var::iShort2All(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<int16_t, IntegerVar>(buffer, length, subindex, lowBits<int32_t>);
}
Variable* qel2var::iShort2UInt(const char* buffer, uint16_t length, uint16_t subindex) {
  // Sign-extended first: -1 gives 4294967295.
  return fromItem<int16_t, UIntegerVar>(buffer, length, subindex,
                                        [](int16_t item) { return static_cast<uint32_t>(int32_t{item}); });
}
Variable* qel2var::iShort2Char(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<int16_t, CharVar>(buffer, length, subindex, lowBits<char>);
}

Variable* qel2var::iDouble2All(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<double, FloatVar>(buffer, length, subindex, lowBits<double>);
}
// Rounded to 64 bits first, then only the low 32 bits are kept.
Variable* qel2var::iDouble2Int(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<double, IntegerVar>(buffer, length, subindex,
                                      [](double item) { return static_cast<int32_t>(roundToLongLong(item)); });
}
// A negative rounded result wraps modulo 2^32.
Variable* qel2var::iDouble2UInt(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<double, UIntegerVar>(buffer, length, subindex,
                                       [](double item) { return static_cast<uint32_t>(roundToLongLong(item)); });
}
Variable* qel2var::iDouble2Bool(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<double, BitVar>(buffer, length, subindex, notZero);
}
// The rounded 32-bit value keeps only its low 8 bits.
Variable* qel2var::iDouble2Char(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<double, CharVar>(buffer, length, subindex,
                                   [](double item) { return static_cast<char>(roundToInt32(item)); });
}

// Every float widens to double without loss.
Variable* qel2var::iFloat2All(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<float, FloatVar>(buffer, length, subindex, lowBits<double>);
}
Variable* qel2var::iFloat2UInt(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<float, UIntegerVar>(buffer, length, subindex,
                                      [](float item) { return static_cast<uint32_t>(roundToLongLong(item)); });
}
Variable* qel2var::iFloat2Bool(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<float, BitVar>(buffer, length, subindex, notZero);
}
Variable* qel2var::iFloat2Char(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<float, CharVar>(buffer, length, subindex,
                                  [](float item) { return static_cast<char>(roundToInt32(item)); });
}

// The item is one byte, so subindex counts bytes.
Variable* qel2var::iBool2All(const char* buffer, uint16_t length, uint16_t subindex) {
  // Read as a byte: any byte but 0 is true.
  return fromItem<uint8_t, BitVar>(buffer, length, subindex, [](uint8_t item) { return item != 0; });
}

// The buffer holds text pointers, so subindex counts pointer-sized slots; a text with no leading
// number, or a null pointer, gives 0, and "12.6abc" is read as 12.6 before rounding.
Variable* qel2var::iText2All(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<const char*, IntegerVar>(buffer, length, subindex,
                                           [](const char* item) { return roundToInt32(textNumber(item)); });
}
Variable* qel2var::iText2UInt(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<const char*, UIntegerVar>(buffer, length, subindex, [](const char* item) {
    return static_cast<uint32_t>(roundToLongLong(textNumber(item)));
  });
}
Variable* qel2var::iText2Float(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<const char*, FloatVar>(buffer, length, subindex, textNumber);
}
Variable* qel2var::iText2Text(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<const char*, TextVar>(buffer, length, subindex, text);
}
// A null or empty text gives '\0'.
Variable* qel2var::iText2Char(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<const char*, CharVar>(buffer, length, subindex, [](const char* item) { return text(item)[0]; });
}

// The int8_t item becomes the char unchanged.
Variable* qel2var::iChar2All(const char* buffer, uint16_t length, uint16_t subindex) {
  return fromItem<int8_t, CharVar>(buffer, length, subindex, lowBits<char>);
}
