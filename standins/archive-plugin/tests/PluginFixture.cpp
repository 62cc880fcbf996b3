/*
 * Builds each parser test's world: a fresh root directory, a data directory under it with
 * non-ASCII letters in its name, three records, and reset failure controls. Helpers make data
 * parsers, build answer tables, write them through a parser's first file, and read or place files
 * in the data directory.
 */
#include "PluginFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FreshDirectory.hxx"
#include "TextVar.hxx"
#include "YundControls.h"

void PluginTest::SetUp() {
  root = freshDirectory("yund-test-");
  ASSERT_FALSE(root.empty());
  // The data directory is a subfolder of the fresh root, so TearDown can remove the root and
  // everything in it.
  directory = root + "/" + u8"proj\u00e9_\u0416";
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(directory)));
  archive.name = "Arch";
  archive.dataPath = directory.c_str();
  for (const char* dpe : {"Arch.e1", "Arch.e2", "Arch.e3"}) {
    auto record = std::make_unique<dpe_dsc>();
    record->dpe = dpe;
    // Skipping the five characters of "Arch." turns "Arch.e1" into "VAR_e1".
    record->name = CharString("VAR_") + (dpe + 5);
    archive.dpes.push_back(std::move(record));
  }
  YundControls::reset();
}

void PluginTest::TearDown() {
  YundControls::reset();
  // Removing the root also deletes any file a test left behind.
  std::filesystem::remove_all(std::filesystem::u8path(root));
}

std::unique_ptr<oManParser> PluginTest::dataParser(int32_t first, int32_t count) {
  std::unique_ptr<oManParser> parser(yundlib_iManData(&settings, &archive, nullptr));
  // A refused factory gives null, which is passed through so tests can check the refusal.
  if (parser) {
    parser->firstDpe = first;
    parser->dpeCount = count;
  }
  return parser;
}

ArchiveTable PluginTest::table(const std::vector<std::pair<const char*, const char*>>& rows) {
  ArchiveTable result({"_original.._value"});
  for (const auto& row : rows) {
    const TextVar value(row.second);
    result.addRow(row.first, {&value});
  }
  return result;
}

void PluginTest::write(oManParser& parser, const ArchiveTable& rows) {
  // The steps run in the order a parser needs: begin, open with append, take, then close.
  parser.begin(true);
  parser.files.front()->open(true);
  parser.take(&rows.value());
  parser.files.front()->close();
}

std::string PluginTest::contentOf(const oManFile& file) const {
  std::ifstream stream(std::filesystem::u8path(pathOf(file)));
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

bool PluginTest::exists(const std::string& name) const {
  return std::filesystem::exists(std::filesystem::u8path(directory + "/" + name));
}

void PluginTest::putFile(const std::string& name, const std::string& content) const {
  std::ofstream(std::filesystem::u8path(directory + "/" + name)) << content;
}
