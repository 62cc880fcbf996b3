// The value archive: answers a query from the datapoint store's archived values, for
// exactly the query form the archive manager sends:
//
//   SELECT '<attr>',... FROM '{<name>,...}' TIMERANGE("<local>","<local>",1,0)
//
// with the attributes `_original.._value` and `_original.._stime` and local times
// "YYYY.MM.DD hh:mm:ss.mmm". A time in the repeated autumn hour reads as its
// summer-time occurrence. The answer (layout in ArchiveAnswer.hxx) has a row for
// each archived value in the range, both ends included: element by element in the
// query's order, each oldest first; a table holds at most `rowsPerTable` rows (0: no
// limit). An unreadable text or an element without archived values gives an error
// group (codes in Platform.hxx).
#pragma once

#include <cstdint>

#include "CharString.hxx"
#include "DpMsg.hxx"
#include "DpStore.hxx"

namespace ValueArchive {

void answer(const DpStore& store, const CharString& query, uint32_t rowsPerTable, DpMsgAnswer& answer);

}  // namespace ValueArchive
