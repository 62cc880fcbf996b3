/*
 * Checks the outgoing and incoming converter tables cell by cell against expected rows. Each
 * element type maps to a row of eight converters, one per middleware type from 1001 to 1008, and
 * several element types share a row. Element types without a row must have null in all eight
 * cells. Both the flat table index and the setConverter and getConverter look-ups are compared,
 * and pairs outside the table ranges must give null.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "qel2var.h"

namespace {

using q = qel2var;

// The rows as the converter list gives them, by element type.
std::map<int, std::array<qelSetConv, 8>> outgoingRows() {
  // Each row lists its converters in middleware-type order, so index 0 is type 1001 and index 7 is
  // type 1008.
  const std::array<qelSetConv, 8> charRow = {q::oChar2LLong, q::oChar2Long, q::oChar2Short, q::oChar2Double,
                                             q::oChar2Float, q::oChar2Bool, q::oChar2Text,  q::oAll2Char};
  const std::array<qelSetConv, 8> uintRow = {q::oAll2LLong, q::oAll2Long, q::oAll2Short,  q::oAll2Double,
                                             q::oAll2Float, q::oAll2Bool, q::oUInt2Text, q::oAll2Char};
  const std::array<qelSetConv, 8> intRow = {q::oAll2LLong, q::oAll2Long, q::oAll2Short, q::oAll2Double,
                                            q::oAll2Float, q::oAll2Bool, q::oInt2Text, q::oAll2Char};
  const std::array<qelSetConv, 8> floatRow = {q::oFloat2LLong, q::oFloat2Long, q::oFloat2Short,  q::oFloat2Double,
                                              q::oFloat2Float, q::oAll2Bool,   q::oFloat2Text, q::oFloat2Char};
  const std::array<qelSetConv, 8> bitRow = {q::oAll2LLong, q::oAll2Long, q::oAll2Short,  q::oAll2Double,
                                            q::oAll2Float, q::oAll2Bool, q::oBool2Text, q::oAll2Char};
  const std::array<qelSetConv, 8> textRow = {q::oText2LLong, q::oText2Long, q::oText2Short, q::oText2Double,
                                             q::oText2Float, q::oText2Bool, q::oText2Text,  q::oText2Char};
  // Three element types share each row; for example, 19, 11 and 3 all take charRow. The outgoing
  // map has no row for 26, 18 or 10, so their outgoing cells must be null.
  return {{19, charRow},  {11, charRow},  {3, charRow}, {20, uintRow}, {12, uintRow}, {4, uintRow},
          {21, intRow},   {13, intRow},   {5, intRow},  {22, floatRow}, {14, floatRow}, {6, floatRow},
          {23, bitRow},   {15, bitRow},   {7, bitRow},  {25, textRow}, {17, textRow}, {9, textRow}};
}

std::map<int, std::array<qelGetConv, 8>> incomingRows() {
  const std::array<qelGetConv, 8> charRow = {q::iLLong2Char, q::iLong2Char, q::iShort2Char, q::iDouble2Char,
                                             q::iFloat2Char, q::iBool2All,  q::iText2Char,  q::iChar2All};
  const std::array<qelGetConv, 8> uintRow = {q::iLLong2UInt, q::iLong2UInt, q::iShort2UInt, q::iDouble2UInt,
                                             q::iFloat2UInt, q::iBool2All,  q::iText2UInt,  q::iChar2All};
  const std::array<qelGetConv, 8> intRow = {q::iLLong2All, q::iLong2All, q::iShort2All, q::iDouble2Int,
                                            q::iFloat2All, q::iBool2All, q::iText2All,  q::iChar2All};
  const std::array<qelGetConv, 8> floatRow = {q::iLLong2Float, q::iLong2All, q::iShort2All,  q::iDouble2All,
                                              q::iFloat2All,   q::iBool2All, q::iText2Float, q::iChar2All};
  const std::array<qelGetConv, 8> bitRow = {q::iLLong2All,   q::iLong2All, q::iShort2All, q::iDouble2Bool,
                                            q::iFloat2Bool, q::iBool2All, q::iText2All,  q::iChar2All};
  const std::array<qelGetConv, 8> textRow = {q::iLLong2All, q::iLong2All, q::iShort2All, q::iDouble2All,
                                             q::iFloat2All, q::iBool2All, q::iText2Text, q::iChar2All};
  // Only the first cell is given and the other seven are null, so the time kinds convert incoming
  // values of type 1001 alone.
  const std::array<qelGetConv, 8> timeRow = {q::iLLong2Time};
  return {{19, charRow},  {11, charRow},  {3, charRow}, {20, uintRow}, {12, uintRow}, {4, uintRow},
          {21, intRow},   {13, intRow},   {5, intRow},  {22, floatRow}, {14, floatRow}, {6, floatRow},
          {23, bitRow},   {15, bitRow},   {7, bitRow},  {25, textRow}, {17, textRow}, {9, textRow},
          {26, timeRow},  {18, timeRow},  {10, timeRow}};
}

// Every cell, the empty ones included, at (t - 1001) + 8 * e and through the look-up.
template <class Conv, class Lookup>
void expectTable(const std::array<Conv, 408>& table, const std::map<int, std::array<Conv, 8>>& rows, Lookup lookup) {
  // 51 element types times 8 middleware types make the 408 cells; element 21 with type 1003 sits
  // at (1003 - 1001) + 8 * 21 = 170.
  for (int element = 0; element <= 50; ++element) {
    const auto row = rows.find(element);
    for (int type = 1001; type <= 1008; ++type) {
      SCOPED_TRACE("element type " + std::to_string(element) + ", middleware type " + std::to_string(type));
      // rows.find fails for unlisted element types, which then expect null in every cell.
      const Conv want = row != rows.end() ? row->second[type - 1001] : nullptr;
      EXPECT_EQ(table[(type - 1001) + 8 * element], want);
      EXPECT_EQ(lookup(element, type), want);
    }
  }
  // Types outside the tables have no cell.
  for (const auto& [element, type] : {std::pair{21, 1000}, {21, 1009}, {-1, 1002}, {51, 1002}, {21, -1}}) {
    EXPECT_EQ(lookup(element, type), nullptr) << element << " " << type;
  }
}

TEST(qel2varTables, OutgoingCellsFollowTheRowsOfTheElementKinds) {
  expectTable(set_dpevar, outgoingRows(), setConverter);
}

TEST(qel2varTables, IncomingCellsFollowTheRowsOfTheElementKinds) {
  expectTable(get_dpevar, incomingRows(), getConverter);
}

}  // namespace
