/*
 * Tests the data and metadata parsers the plug-in's factories give, and the files they own,
 * through the fixture's three-DPE archive. A data parser writes one XML line per answer row, finds
 * the record for each row by the name the settings give it, and rejects rows it cannot place with
 * a netFileEx that starts with the file's path. The file objects track their line count in `size`,
 * their byte count in `counter2` and their DPE range in `firstDpe`/`lastDpe`. The tests also check
 * how a parser takes up a leftover file by name, how a file with no lines disappears, and how the
 * YundControls switches inject failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "DynVar.hxx"
#include "PluginFixture.h"
#include "TextVar.hxx"
#include "YundControls.h"
#include "YundFile.h"
#include "yundlib_ex.h"

namespace {

using ParserTest = PluginTest;

// The static_asserts pin the field types at compile time. Members with the same access are laid
// out at increasing addresses in declaration order, so sorted addresses prove that the fields are
// declared in the listed order.
TEST(SettingsInterface, FieldsKeepTheirDocumentedOrderAndTypes) {
  static_assert(std::is_same_v<decltype(iManSettings::man_MilliResol), int32_t>);
  static_assert(std::is_same_v<decltype(iManSettings::tcp_FileSize), int32_t>);
  static_assert(std::is_same_v<decltype(iManSettings::tcp_RemoteHost), CharString>);
  static_assert(std::is_same_v<decltype(iManSettings::tcp_RemotePort), int32_t>);
  static_assert(std::is_same_v<decltype(iManSettings::tcp_MaxSendTime), int32_t>);
  const iManSettings settings;
  const std::vector<const void*> fields = {
      &settings.man_WildChars,  &settings.man_MilliResol, &settings.tcp_FileSize,    &settings.tcp_DataSchema,
      &settings.tcp_MetadataSchema, &settings.tcp_DataPath, &settings.tcp_MetadataPath, &settings.tcp_LocalHost,
      &settings.tcp_RemoteHost, &settings.tcp_RemotePort, &settings.tcp_MaxSendTime,  &settings.archives};
  EXPECT_TRUE(std::is_sorted(fields.begin(), fields.end(), std::less<const void*>()));
}

// The first file already exists as an object with a "yund_" name, but nothing is on disk until it
// is opened.
TEST_F(ParserTest, NewParserOwnsItsFirstFileBeforeBegin) {
  const auto parser = dataParser(0, 2);
  ASSERT_TRUE(parser);
  ASSERT_EQ(parser->files.size(), 1u);
  const std::string name = parser->files[0]->name.str();
  EXPECT_EQ(name.compare(0, 5, "yund_"), 0);
  EXPECT_FALSE(exists(name));
  // The second parser is a temporary that is destroyed at the end of this statement; its name
  // still has to differ from the first parser's.
  EXPECT_NE(dataParser(0, 2)->files[0]->name, parser->files[0]->name);
}

TEST_F(ParserTest, DataRowsBecomeXmlLinesMatchedByDpeName) {
  const auto parser = dataParser(0, 2);
  // The value of e2 has all three special characters, so one line checks the escaping of <, & and
  // the double quote.
  write(*parser, table({{"Arch.e2", "a<b & \"c\""}, {"Arch.e1", "1.5"}, {"Arch.e1", "2.5"}}));
  const oManFile& file = *parser->files[0];
  EXPECT_EQ(contentOf(file),
            "<row var=\"VAR_e2\" dpe=\"Arch.e2\"><v>a&lt;b &amp; &quot;c&quot;</v></row>\n"
            "<row var=\"VAR_e1\" dpe=\"Arch.e1\"><v>1.5</v></row>\n"
            "<row var=\"VAR_e1\" dpe=\"Arch.e1\"><v>2.5</v></row>\n");
  // `size` counts lines, not bytes: three rows give 3.
  EXPECT_EQ(file.size, 3);

  // A joined file goes on after what it holds.
  write(*parser, table({{"Arch.e2", "x"}}));
  // `write` opens the file with append, so the second table's single row makes 3 + 1 = 4.
  EXPECT_EQ(file.size, 4);
}

// Rows find their record through the query's records by name: each record is named once per
// answer, however many rows it has; the next answer names them afresh, since the archive may
// have been configured anew; of two records of one name the first is taken.
TEST_F(ParserTest, EachRecordIsNamedOncePerAnswer) {
  // The query covers all three records, and each round repeats the pair e3/e1; 20 rounds give 40
  // rows.
  const auto parser = dataParser(0, 3);
  std::vector<std::pair<const char*, const char*>> rows;
  for (int i = 0; i < 20; ++i) rows.insert(rows.end(), {{"Arch.e3", "3"}, {"Arch.e1", "1"}});
  write(*parser, table(rows));
  EXPECT_EQ(parser->files[0]->size, 40);
  // There are 40 rows but only 3 calls to dpeName: one for each record of the query.
  EXPECT_EQ(settings.names, 3);

  // Record 1 (VAR_e2) now shares the name Arch.e1 with record 0, and record 2 (VAR_e3) is now
  // called Arch.e4.
  archive.dpes[1]->dpe = "Arch.e1";
  archive.dpes[2]->dpe = "Arch.e4";
  write(*parser, table({{"Arch.e4", "4"}, {"Arch.e1", "1"}}));
  // A new answer names all three records again: 3 + 3 = 6.
  EXPECT_EQ(settings.names, 6);
  const std::string content = contentOf(*parser->files[0]);
  // Arch.e4 is written with record 2's variable VAR_e3, and Arch.e1 with record 0's VAR_e1, the
  // first of the two records with that name.
  EXPECT_NE(content.find("<row var=\"VAR_e3\" dpe=\"Arch.e4\"><v>4</v></row>\n"
                         "<row var=\"VAR_e1\" dpe=\"Arch.e1\"><v>1</v></row>\n"),
            std::string::npos)
      << content;
}

TEST_F(ParserTest, TableOfAnotherShapeOrDpeIsRejected) {
  // The row list has a header at row 0 and then a text where a row list is expected, so the parser
  // finds no DPE name.
  DynVar notRows(NOTYPE_VAR);
  notRows.append(new TextVar("header"));
  notRows.append(new TextVar("not a row"));
  struct Case {
    const char* name;
    std::function<void(oManParser&)> take;
    std::string text;  // after the file's path
  };
  const Case cases[] = {
      {"DPE outside the query", [](oManParser& p) { write(p, table({{"Arch.e3", "1"}})); },
       ": Arch.e3 is no DPE of this query"},
      {"unknown DPE", [](oManParser& p) { write(p, table({{"Other.x", "1"}})); },
       ": Other.x is no DPE of this query"},
      {"row that is no list", [&](oManParser& p) { p.take(&notRows); }, ": row without DPE name"},
      {"no table", [](oManParser& p) { p.take(nullptr); }, ": data parser without table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // dataParser(0, 2) covers e1 and e2 only, so e3 is outside this query even though the archive
    // has it.
    const auto parser = dataParser(0, 2);
    // The first two cases call write, which opens the file itself. The last two call take
    // directly, so the file must already be open.
    parser->files[0]->open(true);
    try {
      c.take(*parser);
      ADD_FAILURE() << "taken";
    } catch (const netFileEx& e) {
      EXPECT_EQ(e.what(), pathOf(*parser->files[0]) + c.text);
    }
  }
}

// For a metadata parser, take(nullptr) writes one <dpe> line for each archive record in archive
// order. Absent texts come out as empty attributes, as records e2 and e3 show.
TEST_F(ParserTest, MetadataParserListsTheRecords) {
  archive.dpes[0]->description = "first";
  archive.dpes[0]->hierarchy = "a/b";
  archive.dpes[0]->format = "%7.2f";
  std::unique_ptr<oManParser> parser(yundlib_iManMetadata(&settings, &archive, nullptr));
  ASSERT_TRUE(parser);
  parser->begin(true);
  parser->files[0]->open(true);
  parser->take(nullptr);
  parser->files[0]->close();
  EXPECT_EQ(contentOf(*parser->files[0]),
            "<dpe var=\"VAR_e1\" dpe=\"Arch.e1\" description=\"first\" hierarchy=\"a/b\" format=\"%7.2f\"/>\n"
            "<dpe var=\"VAR_e2\" dpe=\"Arch.e2\" description=\"\" hierarchy=\"\" format=\"\"/>\n"
            "<dpe var=\"VAR_e3\" dpe=\"Arch.e3\" description=\"\" hierarchy=\"\" format=\"\"/>\n");
  EXPECT_EQ(parser->files[0]->size, 3);
}

TEST_F(ParserTest, ExtendAnswersTrueWhenTheRangeDoesNotFollow) {
  struct Case {
    int32_t first, last;
    bool refused;
    int32_t lastAfter;
  };
  // The file holds 0 ... 4. Only (5, 9) follows directly and is taken, so lastDpe becomes 9. A gap
  // (6), an overlap (4) or an earlier range (0 ... 3) is refused and lastDpe stays 4.
  const Case cases[] = {{5, 9, false, 9}, {6, 9, true, 4}, {4, 9, true, 4}, {0, 3, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const auto parser = dataParser(0, 5);
    oManFile& file = *parser->files[0];
    file.firstDpe = 0;
    file.lastDpe = 4;
    EXPECT_EQ(file.extend(c.first, c.last), c.refused);
    EXPECT_EQ(file.lastDpe, c.lastAfter);
  }
}

TEST_F(ParserTest, AFileCountsItsBytesAndTakesNoRangeOnceAtItsLimit) {
  const auto parser = dataParser(0, 2);
  write(*parser, table({{"Arch.e1", "1"}, {"Arch.e2", "2"}}));
  // counter2 is the byte count: it equals the length of what was written.
  EXPECT_EQ(static_cast<size_t>(parser->files[0]->counter2), contentOf(*parser->files[0]).size());

  const std::string line = "<row var=\"VAR_e1\" dpe=\"Arch.e1\"><v>1</v></row>\n";
  std::string content;
  while (content.size() < static_cast<size_t>(YundFile::MAX_BYTES)) content += line;
  putFile("yund_full.xml", content);
  const std::unique_ptr<oManParser> full(yundlib_iManData(&settings, &archive, "yund_full.xml"));
  ASSERT_TRUE(full);
  oManFile& file = *full->files[0];
  // reopen recounts the bytes of the file on disk.
  file.reopen();
  EXPECT_EQ(static_cast<size_t>(file.counter2), content.size());
  file.firstDpe = 0;
  file.lastDpe = 4;
  EXPECT_TRUE(file.extend(5, 9)) << "a following range, but the file is full";
  EXPECT_EQ(file.lastDpe, 4);
}

TEST_F(ParserTest, NewItemTakesTheFileAndItsRange) {
  const auto parser = dataParser(0, 3);
  write(*parser, table({{"Arch.e1", "1"}}));
  // The file is released and the list cleared so that only the new item owns it. Otherwise two
  // unique_ptrs would hold the same file.
  oManFile* file = parser->files[0].release();
  parser->files.clear();
  file->firstDpe = 1;
  file->lastDpe = 2;
  const std::unique_ptr<oManParser> item(parser->newItem(file));
  ASSERT_EQ(item->files.size(), 1u);
  EXPECT_EQ(item->files[0].get(), file);
  EXPECT_EQ(item->firstDpe, 1);
  // The item takes its range from the file: first 1, and count 2 - 1 + 1 = 2.
  EXPECT_EQ(item->dpeCount, 2);
  EXPECT_EQ(item->archive, &archive);
}

TEST_F(ParserTest, LeftoverItWroteIsTakenAnotherGivesNoParser) {
  std::string name;
  {
    const auto parser = dataParser(0, 2);
    write(*parser, table({{"Arch.e1", "1"}, {"Arch.e2", "2"}}));
    name = parser->files[0]->name.str();
  }
  ASSERT_TRUE(exists(name));
  std::unique_ptr<oManParser> taken(yundlib_iManData(&settings, &archive, name.c_str()));
  ASSERT_TRUE(taken);
  // complete is set first so the test can show that reopen clears it.
  taken->files[0]->complete = true;
  taken->files[0]->reopen();
  // reopen recounts the two written lines.
  EXPECT_EQ(taken->files[0]->size, 2);
  EXPECT_FALSE(taken->files[0]->complete);
  // Named with its directory, it is found whatever the archive's data path.
  iManArchive elsewhere;
  elsewhere.dataPath = "/nonexistent";
  std::unique_ptr<oManParser> byPath(yundlib_iManData(&settings, &elsewhere, (directory + "/" + name).c_str()));
  ASSERT_TRUE(byPath);
  byPath->files[0]->reopen();
  EXPECT_EQ(byPath->files[0]->size, 2);

  putFile("other.xml", "<row var=\"x\"/>\n");
  putFile("yund_foreign.xml", "<something/>\n");
  const std::string foreignPath = directory + "/yund_foreign.xml";
  // The four names are: no "yund_" prefix, a "yund_" file without row lines, a file that does not
  // exist, and that foreign file given by its full path. Both factories give null for each.
  for (const char* foreign : {"other.xml", "yund_foreign.xml", "yund_missing.xml", foreignPath.c_str()}) {
    SCOPED_TRACE(foreign);
    EXPECT_EQ(yundlib_iManData(&settings, &archive, foreign), nullptr);
    EXPECT_EQ(yundlib_iManMetadata(&settings, &archive, foreign), nullptr);
  }
}

TEST_F(ParserTest, FileWithoutLinesIsRemovedWithItsObject) {
  std::string name;
  {
    const auto parser = dataParser(0, 2);
    // Opening creates the file on disk even though no line is written.
    parser->files[0]->open(true);
    name = parser->files[0]->name.str();
    EXPECT_TRUE(exists(name));
  }
  // Destroying a parser whose file has no lines also removes the file.
  EXPECT_FALSE(exists(name));
}

TEST_F(ParserTest, ControlsFailOneCallOrRefuseParsers) {
  struct Case {
    YundControls::Step step;
    const char* name;
  };
  const Case cases[] = {{YundControls::Step::Begin, "begin"},
                        {YundControls::Step::Open, "open"},
                        {YundControls::Step::Take, "take"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parser = dataParser(0, 2);
    // Only the next call of the chosen step fails, and it throws netFileEx with the given text.
    YundControls::failNext(c.step, c.name);
    try {
      write(*parser, table({{"Arch.e1", "1"}}));
      ADD_FAILURE() << "no failure";
    } catch (const netFileEx& e) {
      EXPECT_STREQ(e.what(), c.name);
    }
    // The file is closed whichever step failed, so the next write starts from a closed file. That
    // write must succeed, which shows the failure applied to one call only.
    parser->files[0]->close();
    EXPECT_NO_THROW(write(*parser, table({{"Arch.e1", "1"}})));
  }
  // While parsers are refused, the data factory gives null; turning refusal off restores it.
  YundControls::refuseParsers(true);
  EXPECT_EQ(dataParser(0, 2), nullptr);
  YundControls::refuseParsers(false);
  EXPECT_NE(dataParser(0, 2), nullptr);
}

}  // namespace
