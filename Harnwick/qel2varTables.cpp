// The converter tables, built from one row per value kind of the datapoint
// element types; the scalar, array and dynamic type of a kind share a row.
#include "qel2var.h"

namespace {

using q = qel2var;

// A row has one converter for each middleware item type, one per column.
template <class Conv>
using Row = std::array<Conv, QEL_KIV_TYPES>;
// A table is flat, with one row for each element type: cell = column + QEL_KIV_TYPES * element.
template <class Conv>
using Table = std::array<Conv, QEL_DPE_TYPES * QEL_KIV_TYPES>;

// Element types of a kind: scalar, array, dynamic.
struct Kind {
  int scalar;
  int array;
  int dynamic;
};
// Each number is a row index into both tables, so it must be below QEL_DPE_TYPES.
constexpr Kind CHAR_KIND = {19, 11, 3};
constexpr Kind UINT_KIND = {20, 12, 4};
constexpr Kind INT_KIND = {21, 13, 5};
constexpr Kind FLOAT_KIND = {22, 14, 6};
constexpr Kind BIT_KIND = {23, 15, 7};
constexpr Kind TEXT_KIND = {25, 17, 9};
constexpr Kind TIME_KIND = {26, 18, 10};

// Columns: longlong, int, short, double, float, bool, string, byte.
constexpr Row<qelSetConv> CHAR_OUT = {q::oChar2LLong, q::oChar2Long,  q::oChar2Short, q::oChar2Double,
                                      q::oChar2Float, q::oChar2Bool, q::oChar2Text,  q::oAll2Char};
// The unsigned and signed rows differ only in the text column.
constexpr Row<qelSetConv> UINT_OUT = {q::oAll2LLong, q::oAll2Long, q::oAll2Short,  q::oAll2Double,
                                      q::oAll2Float, q::oAll2Bool, q::oUInt2Text, q::oAll2Char};
constexpr Row<qelSetConv> INT_OUT = {q::oAll2LLong, q::oAll2Long, q::oAll2Short, q::oAll2Double,
                                     q::oAll2Float, q::oAll2Bool, q::oInt2Text, q::oAll2Char};
constexpr Row<qelSetConv> FLOAT_OUT = {q::oFloat2LLong, q::oFloat2Long, q::oFloat2Short,  q::oFloat2Double,
                                       q::oFloat2Float, q::oAll2Bool,   q::oFloat2Text, q::oFloat2Char};
constexpr Row<qelSetConv> BIT_OUT = {q::oAll2LLong, q::oAll2Long, q::oAll2Short,  q::oAll2Double,
                                     q::oAll2Float, q::oAll2Bool, q::oBool2Text, q::oAll2Char};
constexpr Row<qelSetConv> TEXT_OUT = {q::oText2LLong, q::oText2Long, q::oText2Short, q::oText2Double,
                                      q::oText2Float, q::oText2Bool, q::oText2Text,  q::oText2Char};

// Some input converters make the item's own kind, not the row's kind: iBool2All always gives a
// BitVar and iChar2All always a CharVar.
constexpr Row<qelGetConv> CHAR_IN = {q::iLLong2Char, q::iLong2Char, q::iShort2Char, q::iDouble2Char,
                                     q::iFloat2Char, q::iBool2All,  q::iText2Char,  q::iChar2All};
constexpr Row<qelGetConv> UINT_IN = {q::iLLong2UInt, q::iLong2UInt, q::iShort2UInt, q::iDouble2UInt,
                                     q::iFloat2UInt, q::iBool2All,  q::iText2UInt,  q::iChar2All};
constexpr Row<qelGetConv> INT_IN = {q::iLLong2All, q::iLong2All, q::iShort2All, q::iDouble2Int,
                                    q::iFloat2All, q::iBool2All, q::iText2All,  q::iChar2All};
// The int and short columns give an IntegerVar, not a FloatVar.
constexpr Row<qelGetConv> FLOAT_IN = {q::iLLong2Float, q::iLong2All, q::iShort2All,  q::iDouble2All,
                                      q::iFloat2All,   q::iBool2All, q::iText2Float, q::iChar2All};
// The integer and text columns of the bit row give an IntegerVar.
constexpr Row<qelGetConv> BIT_IN = {q::iLLong2All,   q::iLong2All, q::iShort2All, q::iDouble2Bool,
                                    q::iFloat2Bool, q::iBool2All, q::iText2All,  q::iChar2All};
constexpr Row<qelGetConv> TEXT_IN = {q::iLLong2All, q::iLong2All, q::iShort2All, q::iDouble2All,
                                     q::iFloat2All, q::iBool2All, q::iText2Text, q::iChar2All};
// Only the longlong column is given; the rest are value-initialised to nullptr, so every other
// item type has no converter for time.
constexpr Row<qelGetConv> TIME_IN = {q::iLLong2Time};

template <class Conv>
constexpr void fill(Table<Conv>& table, const Kind& kind, const Row<Conv>& row) {
  // The same row goes into the scalar, the array and the dynamic element type of the kind.
  for (int element : {kind.scalar, kind.array, kind.dynamic}) {
    for (int column = 0; column < QEL_KIV_TYPES; ++column) table[column + QEL_KIV_TYPES * element] = row[column];
  }
}

constexpr Table<qelSetConv> setTable() {
  // Cells that no row fills stay nullptr; time has no outgoing row, so every set converter for a
  // time element is null.
  Table<qelSetConv> table{};
  fill(table, CHAR_KIND, CHAR_OUT);
  fill(table, UINT_KIND, UINT_OUT);
  fill(table, INT_KIND, INT_OUT);
  fill(table, FLOAT_KIND, FLOAT_OUT);
  fill(table, BIT_KIND, BIT_OUT);
  fill(table, TEXT_KIND, TEXT_OUT);
  return table;
}

constexpr Table<qelGetConv> getTable() {
  Table<qelGetConv> table{};
  fill(table, CHAR_KIND, CHAR_IN);
  fill(table, UINT_KIND, UINT_IN);
  fill(table, INT_KIND, INT_IN);
  fill(table, FLOAT_KIND, FLOAT_IN);
  fill(table, BIT_KIND, BIT_IN);
  fill(table, TEXT_KIND, TEXT_IN);
  fill(table, TIME_KIND, TIME_IN);
  return table;
}

// The cell of the two types; -1 outside the tables.
int cellOf(int32_t elementType, int32_t kivType) {
  // kivType runs from 1001 to 1000 + QEL_KIV_TYPES and gives the column kivType - 1001: element 21
  // with kivType 1003 gives column 2 (short), the cell of iShort2All in the input table.
  if (elementType < 0 || elementType >= QEL_DPE_TYPES || kivType < 1001 || kivType > 1000 + QEL_KIV_TYPES) return -1;
  return (kivType - 1001) + QEL_KIV_TYPES * elementType;
}

}  // namespace

// constexpr makes both tables constant-initialised, so they are complete before any dynamic
// initialisation runs.
constexpr Table<qelSetConv> set_dpevar = setTable();
constexpr Table<qelGetConv> get_dpevar = getTable();

// nullptr stands both for types outside the range and for cells left empty, so the caller must
// check before calling.
qelSetConv setConverter(int32_t elementType, int32_t kivType) {
  const int cell = cellOf(elementType, kivType);
  return cell < 0 ? nullptr : set_dpevar[cell];
}

qelGetConv getConverter(int32_t elementType, int32_t kivType) {
  const int cell = cellOf(elementType, kivType);
  return cell < 0 ? nullptr : get_dpevar[cell];
}
