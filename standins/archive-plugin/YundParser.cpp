/*
 * Turns archive answers into XML lines in the parser's first file. Data parsers write one row
 * element per table row, and metadata parsers one dpe element per record of the archive. Rows are
 * matched to records through recordNamed, whose index is built lazily from the settings' DPE names
 * over the parser's record range. The index is rebuilt when begin clears it or the range changes.
 * newItem makes a parser of the same kind for another file, with that file's record range and this
 * parser's time range.
 */
#include "YundParser.h"

#include <algorithm>

#include "DynVar.hxx"
#include "TextVar.hxx"
#include "YundControls.h"
#include "yundlib_ex.h"

namespace {

// Escapes the characters that would end a double-quoted attribute or an element: "a<b" gives
// "a&lt;b".
std::string escaped(const CharString& text) {
  std::string out;
  for (const char c : text.str()) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A value as the logging service reads it: texts as they are, the rest as the
// platform shows them.
CharString textOf(const Variable& value) {
  // Texts are taken as they are. Every other type goes through the platform's formatValue.
  return value.isA() == TEXT_VAR ? static_cast<const TextVar&>(value).getString() : value.formatValue();
}

std::string attribute(const char* key, const CharString& value) {
  // Gives a leading blank and a quoted, escaped value: key "var" with value x gives ` var="x"`.
  return std::string(" ") + key + "=\"" + escaped(value) + "\"";
}

}  // namespace

YundParser::YundParser(Kind kind, iManSettings* settings, iManArchive* archive, YundFile* file)
    : oManParser(settings, archive), kind_(kind) {
  files.emplace_back(file);
}

oManParser* YundParser::newItem(oManFile* file) {
  // Only the stand-in's own files come back here.
  auto* item = new YundParser(kind_, settings, archive, static_cast<YundFile*>(file));
  item->firstDpe = file->firstDpe;
  // The file's range is inclusive, so firstDpe 10 and lastDpe 14 give a count of 5.
  item->dpeCount = file->lastDpe - file->firstDpe + 1;
  item->startSeconds = startSeconds;
  item->startMilliSeconds = startMilliSeconds;
  item->endSeconds = endSeconds;
  item->endMilliSeconds = endMilliSeconds;
  return item;
}

void YundParser::begin(bool) {
  YundControls::check(YundControls::Step::Begin);
  // Checked before any take, so a parser without a file fails at the start of an answer.
  if (files.empty()) throw netFileEx(std::string(archive->name.c_str()) + ": parser without file");
  // A new answer: the archive's records may have been configured anew since the last.
  indexed_ = false;
}

void YundParser::take(const DynVar* table) {
  YundControls::check(YundControls::Step::Take);
  // Metadata parsers ignore the table and write every record of the archive.
  if (kind_ == Kind::Metadata) {
    takeRecords();
    return;
  }
  if (!table) throw netFileEx(firstFile().path() + ": data parser without table");
  takeRows(*table);
}

YundFile& YundParser::firstFile() {
  if (files.empty()) throw netFileEx(std::string(archive->name.c_str()) + ": parser without file");
  return static_cast<YundFile&>(*files.front());
}

void YundParser::takeRows(const DynVar& table) {
  YundFile& file = firstFile();
  // Row 0 is the header.
  for (uint32_t r = 1; r < table.getNumberOfItems(); ++r) {
    const Variable* item = table.getAt(r);
    // An item that is not itself a DynVar is treated like a row without a name and rejected below.
    const auto* row = item && item->isDynVar() ? static_cast<const DynVar*>(item) : nullptr;
    const Variable* first = row ? row->getAt(0) : nullptr;
    if (!first || first->isA() != TEXT_VAR) throw netFileEx(file.path() + ": row without DPE name");
    const CharString& rowName = static_cast<const TextVar*>(first)->getString();
    const dpe_dsc* record = recordNamed(rowName);
    if (!record) throw netFileEx(file.path() + ": " + rowName.str() + " is no DPE of this query");
    // var is the record's own name, and dpe is the name as the row gives it.
    std::string line = "<row" + attribute("var", record->name) + attribute("dpe", rowName) + ">";
    // Every column after the name becomes one escaped v element, in table order.
    for (uint32_t v = 1; v < row->getNumberOfItems(); ++v) line += "<v>" + escaped(textOf(*row->getAt(v))) + "</v>";
    file.writeLine(line + "</row>");
  }
}

const dpe_dsc* YundParser::recordNamed(const CharString& name) {
  // Rebuilt when begin cleared the index or the record range differs from the one indexed.
  if (!indexed_ || indexedFirst_ != firstDpe || indexedCount_ != dpeCount) {
    byName_.clear();
    // The range is clamped to the archive: firstDpe -2 with count 5 over 10 records indexes
    // records 0 to 2.
    const int64_t end = std::min(int64_t{firstDpe} + dpeCount, static_cast<int64_t>(archive->dpes.size()));
    CharString dpe;
    for (int64_t i = std::max(firstDpe, 0); i < end; ++i) {
      const dpe_dsc* record = archive->dpes[static_cast<size_t>(i)].get();
      settings->dpeName(dpe, record);
      // emplace keeps the first record of a name that repeats.
      byName_.emplace(dpe.str(), record);
    }
    indexed_ = true;
    indexedFirst_ = firstDpe;
    indexedCount_ = dpeCount;
  }
  const auto found = byName_.find(name.str());
  return found != byName_.end() ? found->second : nullptr;
}

void YundParser::takeRecords() {
  YundFile& file = firstFile();
  // The whole archive is written, not only the parser's range.
  for (const auto& record : archive->dpes) {
    CharString name;
    settings->dpeName(name, record.get());
    file.writeLine("<dpe" + attribute("var", record->name) + attribute("dpe", name) +
                   attribute("description", record->description) + attribute("hierarchy", record->hierarchy) +
                   attribute("format", record->format) + "/>");
  }
}
