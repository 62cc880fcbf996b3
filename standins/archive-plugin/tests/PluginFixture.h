// An archive of three DPEs whose data path is a fresh directory, settings that name a
// record by its `dpe`, and answer tables built with the platform's table helper. The data
// path's folder is named with letters outside Windows' ANSI code page: paths are UTF-8 text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ArchiveAnswer.hxx"
#include "yundlib.h"

class NamingSettings : public iManSettings {
 public:
  void dpeName(CharString& name, const dpe_dsc* record) override {
    ++names;
    name = record->dpe;
  }
  // How often a record was named.
  int names = 0;
};

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A data parser for a new file over the records [first, first + count).
  std::unique_ptr<oManParser> dataParser(int32_t first, int32_t count);
  // A table with one value column and a row (name, value) per pair.
  static ArchiveTable table(const std::vector<std::pair<const char*, const char*>>& rows);
  // Writes the table through the parser's first file.
  static void write(oManParser& parser, const ArchiveTable& rows);

  std::string pathOf(const oManFile& file) const { return directory + "/" + file.name.str(); }
  std::string contentOf(const oManFile& file) const;
  bool exists(const std::string& name) const;
  void putFile(const std::string& name, const std::string& content) const;

  std::string root;
  std::string directory;
  NamingSettings settings;
  iManArchive archive;
};
