#ifndef HARNWICK_QEL2VAR_H
#define HARNWICK_QEL2VAR_H

#include <array>
#include <cstdint>

class Variable;

// The conversions of one value item between a platform value and a
// middleware value buffer, chosen by the transformation from two tables.
//
// Outgoing converters (o...) write item `subindex` of the buffer from the
// value; false, the buffer unchanged, when the item does not fit in `length`
// bytes or the value is not of the converter's kind. A string item is a
// reference to a new text; the text it replaces in that slot is freed, so a
// string buffer is either zero-filled or a holder's array.
//
// Incoming converters (i...) return a new value (the caller's) of item
// `subindex`; with a length of 0 the converter's value type holding 0, null
// when the item does not fit. Number texts are read and written in the C
// locale whatever the process locale.
class qel2var {
 public:
  virtual ~qel2var() = default;

  static bool oAll2LLong(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oAll2Long(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oAll2Short(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oAll2Double(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oAll2Float(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oAll2Bool(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oAll2Char(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oFloat2LLong(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oFloat2Long(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oFloat2Short(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oFloat2Double(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oFloat2Float(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oFloat2Char(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oText2LLong(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oText2Long(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oText2Short(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oText2Double(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oText2Float(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oText2Bool(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oText2Char(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oChar2LLong(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oChar2Long(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oChar2Short(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oChar2Double(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oChar2Float(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oChar2Bool(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oInt2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oUInt2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oFloat2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oBool2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oText2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
  static bool oChar2Text(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);

  static Variable* iLLong2All(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iLLong2UInt(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iLLong2Float(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iLLong2Char(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iLLong2Time(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iLong2All(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iLong2UInt(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iLong2Char(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iShort2All(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iShort2UInt(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iShort2Char(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iDouble2All(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iDouble2Int(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iDouble2UInt(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iDouble2Bool(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iDouble2Char(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iFloat2All(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iFloat2UInt(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iFloat2Bool(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iFloat2Char(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iBool2All(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iText2All(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iText2UInt(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iText2Float(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iText2Text(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iText2Char(const char* buffer, uint16_t length, uint16_t subindex);
  static Variable* iChar2All(const char* buffer, uint16_t length, uint16_t subindex);
};

using qelSetConv = bool (*)(char* buffer, uint16_t length, uint16_t subindex, const Variable& value);
using qelGetConv = Variable* (*)(const char* buffer, uint16_t length, uint16_t subindex);

// 51 datapoint element types (0 ... 50) by 8 middleware types (1001 ... 1008);
// the cell of element type e and middleware type t is (t - 1001) + 8 * e. An
// empty cell has no conversion.
constexpr int QEL_KIV_TYPES = 8;
constexpr int QEL_DPE_TYPES = 51;
extern const std::array<qelSetConv, QEL_DPE_TYPES * QEL_KIV_TYPES> set_dpevar;
extern const std::array<qelGetConv, QEL_DPE_TYPES * QEL_KIV_TYPES> get_dpevar;

// The cell of the two types; null for an empty cell or a type outside the tables.
qelSetConv setConverter(int32_t elementType, int32_t kivType);
qelGetConv getConverter(int32_t elementType, int32_t kivType);

#endif
