// The stand-in's parser: data parsers write the rows of answer tables, metadata
// parsers the archive's records, each as XML lines into its first file.
//
// Data rows are matched to the parser's records (first DPE, DPE count) by the DPE
// name the settings give; a row naming no such record, or a table of another shape,
// is rejected with netFileEx.
#pragma once

#include <string>
#include <unordered_map>

#include "YundFile.h"
#include "yundlib.h"

class YundParser : public oManParser {
 public:
  enum class Kind { Data, Metadata };

  // A parser that already owns its first file (`file` may not be null).
  YundParser(Kind kind, iManSettings* settings, iManArchive* archive, YundFile* file);

  oManParser* newItem(oManFile* file) override;
  void begin(bool first) override;
  void take(const DynVar* table) override;

 private:
  YundFile& firstFile();
  void takeRows(const DynVar& table);
  void takeRecords();
  // The query's record of that DPE name, null for none; the first record wins.
  const dpe_dsc* recordNamed(const CharString& name);

  Kind kind_;
  // The query's records by the DPE name the settings give them: made at its first row,
  // kept for the rest of its answer (the range of records it was made for).
  std::unordered_map<std::string, const dpe_dsc*> byName_;
  bool indexed_ = false;
  int32_t indexedFirst_ = 0;
  int32_t indexedCount_ = 0;
};
