// The stand-in's parser: data parsers write the rows of answer tables, metadata
// parsers the archive's records, each as XML lines into its first file.
//
// Data rows are matched to the parser's records (first DPE, DPE count) by the DPE
// name the settings give; a row naming no such record, or a table of another shape,
// is rejected with netFileEx.
#pragma once

#include <string>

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

  Kind kind_;
};
