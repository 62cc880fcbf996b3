// The layout of the answer to a value-archive query (`Manager::dpQuery`), and a helper
// that builds its tables.
//
// - A failed query is answered with one group that carries the error, and nothing
//   else: an error stands only in the first group.
// - Otherwise the answer's tables are the items of its groups, in order (the stand-in
//   puts them all into one group). Each item has a null identifier; its value is one
//   table: a `DynVar` of rows, each row a `DynVar`.
// - Row 0 of every table is the header: an empty text, then the attributes as the
//   query names them. Every other row holds the element's name as the query names it
//   (a text), then one value per attribute.
// - An answer without rows is one table with its header only.
#pragma once

#include <cstdint>
#include <vector>

#include "CharString.hxx"
#include "DpMsg.hxx"
#include "DynVar.hxx"

class ArchiveTable {
 public:
  explicit ArchiveTable(const std::vector<CharString>& attributes);

  // Appends a row: the name, then copies of the values (null ones left out).
  void addRow(const CharString& name, const std::vector<const Variable*>& values);
  // Rows below the header.
  uint32_t rows() const { return table_.getNumberOfItems() - 1; }
  const DynVar& value() const { return table_; }
  // Appends the table as one item with a null identifier.
  void appendTo(AnswerGroup& group) const;

 private:
  DynVar table_;
};
