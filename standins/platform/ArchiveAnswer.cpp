/*
 * Builds one table of a value-archive answer. The constructor lays down the header row, each
 * addRow appends an element's row, and appendTo hands the finished table to a group as a single
 * item.
 */
#include "ArchiveAnswer.hxx"

#include <memory>

#include "TextVar.hxx"

ArchiveTable::ArchiveTable(const std::vector<CharString>& attributes) : table_(NOTYPE_VAR) {
  auto header = std::make_unique<DynVar>(NOTYPE_VAR);
  header->append(new TextVar(""));
  for (const CharString& attribute : attributes) header->append(new TextVar(attribute));
  // The unique_ptr guards the header while its texts are appended; it is released to the table
  // only afterwards.
  table_.append(header.release());
}

void ArchiveTable::addRow(const CharString& name, const std::vector<const Variable*>& values) {
  auto row = std::make_unique<DynVar>(NOTYPE_VAR);
  row->append(new TextVar(name));
  for (const Variable* value : values) {
    if (value) row->append(*value);
  }
  table_.append(row.release());
}

void ArchiveTable::appendTo(AnswerGroup& group) const {
  group.appendItem(DpIdentifier(), &table_);
}
