/*
 * Tests the archive query path end to end. SetUp loads a store text with two archived elements.
 * `query` builds the SELECT text with a TIMERANGE. `ask` sends it through `Manager::dpQuery`,
 * dispatches, and renders the single answer either as its error code or as its tables joined
 * together. The fixture keeps Central European Time for its whole life, so TIMERANGE bounds are
 * read as local time, while every `_stime` cell shows one hour less in winter. The tests check
 * inclusive bounds, splitting by row count, error codes, the repeated autumn hour, archived
 * writes, delayed scripted answers and formats from the store file.
 */
#include "ValueArchive.hxx"

#include <gtest/gtest.h>

#include <string>

#include "ArchiveAnswer.hxx"
#include "FloatVar.hxx"
#include "PlatformFixture.hxx"
#include "ScopedTimeZone.hxx"
#include "TextVar.hxx"

namespace {

// 2024.01.15 10:00:00.000 in Central European Time.
constexpr int64_t WINTER_10_00 = 1705309200000;
// 2024.10.27 00:30 UTC: 02:30 summer time, the first of the two 02:30 that day.
constexpr int64_t AUTUMN_SUMMER_02_30 = 1729989000000;

// Two archived elements in Central European Time, loaded from a store file.
class ValueArchiveTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The history lines place Arch.e1 at offsets 0, 1500 and 3000 ms from WINTER_10_00
    // (10:00:00.000, 10:00:01.500 and 10:00:03.000 local) and Arch.e2 at 2000 ms.
    Platform::store().loadText(
        "element Arch.e1 FLOAT\n"
        "element Arch.e2 INT\n"
        "format Arch.e1 \"%10.20f\"\n" +
            history("Arch.e1", WINTER_10_00, "1.5") + history("Arch.e1", WINTER_10_00 + 1500, "2.5") +
            history("Arch.e1", WINTER_10_00 + 3000, "3.5") + history("Arch.e2", WINTER_10_00 + 2000, "7"),
        "test");
  }
  // Builds one store-file line; for example, history("Arch.e1", WINTER_10_00, "1.5") gives
  // "history Arch.e1 1705309200000 = 1.5\n".
  static std::string history(const char* name, int64_t ms, const char* value) {
    return std::string("history ") + name + " " + std::to_string(ms) + " = " + value + "\n";
  }
  // `names` is a comma-separated list put between the braces; both bounds are local time texts
  // with milliseconds.
  static std::string query(const char* names, const char* from, const char* to) {
    return std::string("SELECT '_original.._value','_original.._stime' FROM '{") + names + "}' TIMERANGE(\"" +
           from + "\",\"" + to + "\",1,0)";
  }
  // The answer as one text: its error code, or its tables.
  static std::string ask(const std::string& text) {
    Recorder recorder;
    // The answer is not delivered by dpQuery itself but only while dispatch runs.
    EXPECT_TRUE(Manager::dpQuery(text.c_str(), &recorder, false));
    Manager::dispatch(0, 10000);
    // Zero or several answers collapse to one text, so the comparison fails with a readable
    // message.
    if (recorder.answers.size() != 1) return "no answer";
    const Received& received = recorder.answers[0];
    // `at(0)` requires every answer to carry an error code, 0 on success; a non-zero code must
    // come alone with no tables.
    if (received.errors.at(0) != 0) {
      EXPECT_EQ(received.errors.size(), 1u);
      EXPECT_TRUE(received.values.empty());
      return "error " + std::to_string(received.errors[0]);
    }
    std::string shown;
    for (size_t i = 0; i < received.values.size(); ++i) {
      EXPECT_EQ(received.ids[i], DpIdentifier());
      // Tables are joined without a separator, so a split answer shows "]][[" between its tables.
      shown += received.values[i]->formatValue().str();
    }
    return shown;
  }

  // Must live as long as the fixture, since every query in the tests below is read in this zone.
  const ScopedTimeZone zone_{ScopedTimeZone::CENTRAL_EUROPE};
};

TEST_F(ValueArchiveTest, TwoElementQueryGivesTheGoldenTable) {
  // The end bound is inclusive, so Arch.e2 at 2000 ms is in the answer while Arch.e1 at 3000 ms is
  // not; rows follow the order of the names, after a header row whose first cell is empty.
  EXPECT_EQ(ask(query("Arch.e1,Arch.e2", "2024.01.15 10:00:00.000", "2024.01.15 10:00:02.000")),
            "[[\"\", \"_original.._value\", \"_original.._stime\"], "
            "[\"Arch.e1\", 1.5, 2024.01.15 09:00:00.000], "
            "[\"Arch.e1\", 2.5, 2024.01.15 09:00:01.500], "
            "[\"Arch.e2\", 7, 2024.01.15 09:00:02.000]]");
}

TEST_F(ValueArchiveTest, RangeIncludesBothEnds) {
  struct Case {
    const char* from;
    const char* to;
    const char* rows;  // the values of Arch.e1 in the answer
  };
  // Both bounds are inclusive: 0.001–2.999 keeps only 1.500, equal bounds keep the row exactly
  // there, and a range after the last row gives a header-only table.
  const Case cases[] = {
      {"2024.01.15 10:00:00.000", "2024.01.15 10:00:03.000", "1.5 2.5 3.5 "},
      {"2024.01.15 10:00:00.001", "2024.01.15 10:00:02.999", "2.5 "},
      {"2024.01.15 10:00:01.500", "2024.01.15 10:00:01.500", "2.5 "},
      {"2024.01.15 10:00:03.001", "2024.01.15 11:00:00.000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    DpMsgAnswer answer(DP_MSG_FILTER_REQUEST);
    // Calls the archive directly on the store, without Manager dispatch; with only `_value`
    // selected, column 1 of each row holds the value.
    ValueArchive::answer(Platform::store(), ("SELECT '_original.._value' FROM '{Arch.e1}' TIMERANGE(\"" +
                                             std::string(c.from) + "\",\"" + c.to + "\",1,0)")
                                                .c_str(),
                         0, answer);
    ASSERT_EQ(answer.getNumberOfGroups(), 1u);
    ASSERT_EQ(answer.getGroup(0)->getNumberOfItems(), 1u);
    const auto& table = static_cast<const DynVar&>(*answer.getGroup(0)->getItem(0)->getValuePtr());
    std::string rows;
    // Row 0 is the header, so rows start at 1.
    for (uint32_t r = 1; r < table.getNumberOfItems(); ++r)
      rows += static_cast<const DynVar&>(*table.getAt(r)).getAt(1)->formatValue().str() + " ";
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(ValueArchiveTest, TablesAreSplitAtTheRowCountEachWithItsHeader) {
  // Three rows at two per table give two tables, each repeating the header.
  Platform::setArchiveRowsPerTable(2);
  EXPECT_EQ(ask(query("Arch.e1", "2024.01.15 10:00:00.000", "2024.01.15 10:00:03.000")),
            "[[\"\", \"_original.._value\", \"_original.._stime\"], "
            "[\"Arch.e1\", 1.5, 2024.01.15 09:00:00.000], [\"Arch.e1\", 2.5, 2024.01.15 09:00:01.500]]"
            "[[\"\", \"_original.._value\", \"_original.._stime\"], "
            "[\"Arch.e1\", 3.5, 2024.01.15 09:00:03.000]]");
  Platform::reset();
  Platform::store().loadText("element Arch.e1 FLOAT\n" + history("Arch.e1", WINTER_10_00, "1"), "test");
  // No "]][" shows the one-row answer stays a single table.
  EXPECT_EQ(ask(query("Arch.e1", "2024.01.15 09:00:00.000", "2024.01.15 11:00:00.000")).find("]]["),
            std::string::npos);
}

TEST_F(ValueArchiveTest, UnreadableTextOrUnknownElementGivesAnErrorGroupOnly) {
  // Arch.rec then names a node with a leaf under it, yet querying it gives the unknown-element
  // code, just like a missing name.
  Platform::store().addElement("Arch.rec.leaf", DPELEMENT_INT);
  const std::string unreadable = "error " + std::to_string(Platform::ERROR_QUERY_UNREADABLE);
  const std::string unknown = "error " + std::to_string(Platform::ERROR_QUERY_UNKNOWN_ELEMENT);
  const std::string good = query("Arch.e1", "2024.01.15 10:00:00.000", "2024.01.15 10:00:01.000");
  struct Case {
    std::string text;
    std::string shown;
  };
  // Unreadable cases: a bare SELECT, a trailing space, an attribute other than the two accepted,
  // month 13, a time without milliseconds, a trailing comma and a skipped local hour. One unknown
  // name among known ones fails the whole query.
  const Case cases[] = {
      {"SELECT", unreadable},
      {good + " ", unreadable},
      {"SELECT '_original.._status' FROM '{Arch.e1}' TIMERANGE(\"2024.01.15 10:00:00.000\",\"2024.01.15 "
       "10:00:01.000\",1,0)",
       unreadable},
      {query("Arch.e1", "2024.13.15 10:00:00.000", "2024.01.15 10:00:01.000"), unreadable},
      {query("Arch.e1", "2024.01.15 10:00:00", "2024.01.15 10:00:01.000"), unreadable},
      {query("Arch.e1,", "2024.01.15 10:00:00.000", "2024.01.15 10:00:01.000"), unreadable},
      // The hour that spring skips is no local time.
      {query("Arch.e1", "2024.03.31 02:30:00.000", "2024.03.31 04:00:00.000"), unreadable},
      {query("Arch.e1,Arch.none", "2024.01.15 10:00:00.000", "2024.01.15 10:00:01.000"), unknown},
      {query("Arch.rec", "2024.01.15 10:00:00.000", "2024.01.15 10:00:01.000"), unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ask(c.text), c.shown);
  }
}

TEST_F(ValueArchiveTest, RepeatedAutumnHourReadsAsSummerTime) {
  const DpIdentifier e2 = [] {
    DpIdentifier id;
    Manager::getId("Arch.e2", id);
    return id;
  }();
  // The second row is one hour later, at the second 02:30, which is winter time.
  Platform::store().archive(e2, IntegerVar(1), TimeVar::fromMilliSeconds(AUTUMN_SUMMER_02_30));
  Platform::store().archive(e2, IntegerVar(2), TimeVar::fromMilliSeconds(AUTUMN_SUMMER_02_30 + 3600000));
  // Local 02:30 at both ends picks only the summer-time row, value 1, shown as 00:30.
  EXPECT_EQ(ask(query("Arch.e2", "2024.10.27 02:30:00.000", "2024.10.27 02:30:00.000")),
            "[[\"\", \"_original.._value\", \"_original.._stime\"], [\"Arch.e2\", 1, 2024.10.27 00:30:00.000]]");
}

TEST_F(ValueArchiveTest, EveryWriteIsArchivedWithItsSourceTime) {
  // The write takes its source time from the virtual clock, 10:00:05 local, so it falls inside
  // 04–06 s.
  PlatformClock::useVirtual(WINTER_10_00 + 5000);
  Platform::writeAsOtherManager("Arch.e2", IntegerVar(9));
  EXPECT_EQ(ask(query("Arch.e2", "2024.01.15 10:00:04.000", "2024.01.15 10:00:06.000")),
            "[[\"\", \"_original.._value\", \"_original.._stime\"], [\"Arch.e2\", 9, 2024.01.15 09:00:05.000]]");
}

TEST_F(ValueArchiveTest, LateScriptedAnswerReachesCallBack) {
  Recorder recorder;
  // Any Query request is answered by this lambda after a delay of 500, without its text being
  // parsed, so "anything" is accepted.
  Platform::script(DpRequestKind::Query, DpReaction::answer(
                                             [](const DpRequest&, DpMsgAnswer& answer) {
                                               ArchiveTable table({"_original.._value"});
                                               const FloatVar value(4.5);
                                               table.addRow("Arch.x", {&value});
                                               table.appendTo(answer.appendGroup());
                                             },
                                             500));
  ASSERT_TRUE(Manager::dpQuery("anything", &recorder, false));
  Manager::dispatch(0, 100000);
  // A dispatch of (0, 100000) ends before the delay, and (1, 0) reaches it.
  EXPECT_TRUE(recorder.answers.empty());
  Manager::dispatch(1, 0);
  ASSERT_EQ(recorder.answers.size(), 1u);
  EXPECT_EQ(recorder.answers[0].values.at(0)->formatValue(),
            "[[\"\", \"_original.._value\"], [\"Arch.x\", 4.5]]");
}

TEST_F(ValueArchiveTest, FormatComesFromTheStoreFile) {
  DpIdentifier e1;
  DpIdentifier e2;
  ASSERT_TRUE(Manager::getId("Arch.e1", e1));
  ASSERT_TRUE(Manager::getId("Arch.e2:_original.._value", e2));
  EXPECT_EQ(Manager::dpGetFormat(e1), "%10.20f");
  // An element with no format line, named here with an attribute suffix, gives an empty format.
  EXPECT_EQ(Manager::dpGetFormat(e2), "");
  // The store rejects a format for an unknown element and a quoted text history value for the INT
  // element by throwing.
  EXPECT_THROW(Platform::store().loadText("format Arch.none \"%d\"\n", "test"), std::runtime_error);
  EXPECT_THROW(Platform::store().loadText(history("Arch.e2", 0, "\"text\""), "test"), std::runtime_error);
}

}  // namespace
