/*
 * Tests the alarm message builder: XML escaping of caller text, the body part count that sizes a
 * message before it is filled, bounded reading of fixed-size record fields, signed number output,
 * cutting of the four-line header to its size limit, and initialisation of a fault-state record
 * from the fixture's clock. Records come from faultState. Messages are created by jms_new_msg with
 * the counted parts and filled through AsiMessage.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "AsiMessage.h"
#include "TindrawFixture.h"

namespace {

using tindraw_test::faultState;

struct EscapeCase {
  std::string text;
  std::string expected;
};

TEST(XmlEscape, CallerTextsCannotChangeTheStructure) {
  // Quotes, ampersands and angle brackets become entities, and an existing entity is escaped
  // again. Each byte from 0x80 up becomes a decimal reference to its value. Tab, LF and CR are
  // kept, and every other control byte, including zero, becomes '?'.
  const std::vector<EscapeCase> cases = {
      {"plain text 123", "plain text 123"},
      {"it's", "it&apos;s"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"a&b", "a&amp;b"},
      {"<tag>", "&lt;tag&gt;"},
      {"&amp;", "&amp;amp;"},
      {"caf\xe9", "caf&#233;"},
      {"\xff\x80", "&#255;&#128;"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {std::string("bell\x07null", 9) + std::string(1, '\0') + "x\x1f", "bell?null?x?"},
      {"", ""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(vorla_escape_xml(c.text), c.expected) << c.text;
}

struct CountCase {
  const char* name;
  int count;
  bool nullArray;
  std::vector<int32_t> propertyCounts;
  bool nullProperties;
  int32_t expected;
};

TEST(BodyPartCount, RefusesUnusableRecordsBeforeAnythingIsBuilt) {
  char names[2][32] = {"n1", "n2"};
  char values[2][128] = {"v1", "v2"};
  // The expected counts follow 12 fixed parts, plus 14 per record, plus 5 per property. Two plain
  // records give 12 + 28 = 40, and three properties spread over two records add 15, giving 55.
  // Negative counts, null arrays behind a nonzero count, and totals beyond INT32_MAX give -1.
  const std::vector<CountCase> cases = {
      {"no records", 0, false, {}, false, 12},
      {"no records, null array", 0, true, {}, false, 12},
      {"two plain records", 2, false, {0, 0}, false, 40},
      {"properties count five parts each", 2, false, {2, 1}, false, 55},
      {"negative count", -1, false, {}, false, -1},
      {"records behind a null array", 1, true, {}, false, -1},
      {"negative property count", 1, false, {-1}, false, -1},
      {"properties behind null arrays", 1, false, {1}, true, -1},
      {"total beyond 32 bits", 1, false, {INT32_MAX}, false, -1},
      {"sum beyond 32 bits", 2, false, {INT32_MAX / 5, INT32_MAX / 5}, false, -1},
  };
  for (const CountCase& c : cases) {
    std::vector<vorla_faultstate> states;
    for (const int32_t properties : c.propertyCounts) {
      vorla_faultstate state = faultState("F", "M", 1, VORLA_ACTIVE);
      state.user_property_count = properties;
      state.user_property_names = c.nullProperties ? nullptr : names;
      state.user_property_values = c.nullProperties ? nullptr : values;
      states.push_back(state);
    }
    // With a count of 0, a null array is accepted and gives 12, since nothing is read through it.
    EXPECT_EQ(AsiMessage::bodyPartCount(c.count, c.nullArray ? nullptr : states.data()), c.expected)
        << c.name;
  }
}

std::string bodyText(const jms_message& message) {
  std::string text;
  for (int32_t i = 0; i < message.body_count; ++i) text += message.body_parts[i];
  return text;
}

TEST(AsiMessageBody, FixedSizeFieldsAreReadWithinTheirBounds) {
  // Every byte of the texts used: no terminating zero inside the fields.
  vorla_faultstate state = faultState("", "", 9, VORLA_CHANGE);
  // Each field is filled to its full size with no terminator, so the builder has to stop at the
  // field's end.
  std::memset(state.family, 'f', sizeof state.family);
  std::memset(state.member, 'm', sizeof state.member);
  char names[1][32];
  char values[1][128];
  std::memset(names[0], 'n', sizeof names[0]);
  std::memset(values[0], 'v', sizeof values[0]);
  state.user_property_count = 1;
  state.user_property_names = names;
  state.user_property_values = values;

  // The message is sized by bodyPartCount; the body_count check below shows that addBody fills
  // exactly that many parts.
  const jms_message_ptr message(jms_new_msg(AsiMessage::bodyPartCount(1, &state)));
  ASSERT_TRUE(message);
  AsiMessage asi(*message);
  ASSERT_TRUE(asi.addBody(1, &state, "S", "h", false, {0, 0}));
  EXPECT_EQ(message->body_count, message->body_capacity);
  const std::string text = bodyText(*message);
  // The expected runs are exactly the field sizes (32, 32, 32 and 128), so no byte beyond a field
  // was read.
  EXPECT_NE(text.find("family='" + std::string(32, 'f') + "' member='" + std::string(32, 'm') + "'"),
            std::string::npos);
  EXPECT_NE(
      text.find("<property name='" + std::string(32, 'n') + "' value='" + std::string(128, 'v') + "'/>"),
      std::string::npos);
}

TEST(AsiMessageBody, NumbersKeepTheirSign) {
  vorla_faultstate state = faultState("F", "M", -7, VORLA_INSTANT);
  state.user_timestamp_seconds = INT32_MIN;
  state.user_timestamp_microseconds = -1;
  const jms_message_ptr message(jms_new_msg(AsiMessage::bodyPartCount(1, &state)));
  AsiMessage asi(*message);
  // Seconds past 2038 are carried as their low 32 bits.
  ASSERT_TRUE(asi.addBody(1, &state, "S", "h", true, {INT64_C(0x100000005), 999}));
  const std::string text = bodyText(*message);
  EXPECT_NE(text.find("<source-timestamp seconds='5' microseconds='999000'/>"), std::string::npos);
  EXPECT_NE(text.find("code='-7'>\n<descriptor>INSTANT</descriptor>"), std::string::npos);
  EXPECT_NE(text.find("<user-timestamp seconds='-2147483648' microseconds='-1'/>"), std::string::npos);
  EXPECT_NE(text.find("backup='true'"), std::string::npos);
}

struct HeaderCase {
  const char* name;
  std::size_t hostLength;
  std::size_t sourceLength;
  int count;
  bool backup;
  std::size_t hostKept;
  std::size_t sourceKept;
};

std::vector<std::string> headLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits at each CRLF. The piece after the last CRLF is always added, so a trailing line end
  // would show up as a fifth, empty line.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

TEST(AsiMessageHeader, LongNamesAreCutSoThatAllFourLinesFit) {
  // The fixed text takes 65 of the 1023 characters with a one-digit count
  // and "false" (or a two-digit count and "true"), 73 with a ten-digit count
  // and "true"; the host takes its share first.
  const std::vector<HeaderCase> cases = {
      {"short names", 1, 1, 1, false, 1, 1},
      {"exactly full", 1, 957, 1, false, 1, 957},
      {"one over", 1, 958, 1, false, 1, 957},
      {"long source", 1, 990, 1, false, 1, 957},
      {"widest count", 20, 2000, INT32_MAX, true, 20, 930},
      {"longest host name", 255, 990, 12, true, 255, 703},
      {"host alone too long", 2000, 5, 0, false, 958, 0},
  };
  // Worked cases: with count 1 and "false", 1023 − 65 leaves 958 for the two names, so host 1 plus
  // source 957 fills it exactly. A ten-digit count with "true" leaves 950, which is 930 after a
  // 20-character host. Count 12 with "true" costs 65 again: 958 − 255 = 703. A 2000-character host
  // takes all 958 characters and the source is dropped.
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const jms_message_ptr message(jms_new_msg(0));
    AsiMessage asi(*message);
    asi.addHeader(std::string(c.hostLength, 'h'), std::string(c.sourceLength, 's'), c.count, c.backup);
    ASSERT_EQ(message->property_count, 1);
    const std::string header = message->properties[0];
    EXPECT_LE(header.size(), 1023u);
    const std::vector<std::string> lines = headLines(header);
    ASSERT_EQ(lines.size(), 4u) << header;
    EXPECT_EQ(lines[0], "SOURCE_HOSTNAME: " + std::string(c.hostKept, 'h'));
    EXPECT_EQ(lines[1], "SOURCE_NAME: " + std::string(c.sourceKept, 's'));
    EXPECT_EQ(lines[2], "ALARMS_NUMBER: " + std::to_string(c.count));
    EXPECT_EQ(lines[3], std::string("BACKUP: ") + (c.backup ? "true" : "false"));
  }
}

class FaultStateRecord : public tindraw_test::TindrawTest {};

TEST_F(FaultStateRecord, InitialisationClearsTheRecordAndStampsIt) {
  vorla_faultstate state;
  // Every byte is set to 0x5a first, so any field left uncleared would show up.
  std::memset(&state, 0x5a, sizeof state);
  vorla_init_faultstate(&state);
  EXPECT_EQ(std::string(state.family, sizeof state.family), std::string(sizeof state.family, '\0'));
  EXPECT_EQ(std::string(state.member, sizeof state.member), std::string(sizeof state.member, '\0'));
  EXPECT_EQ(state.code, 0);
  EXPECT_EQ(state.descriptor, VORLA_DESCRIPTOR_UNSET);
  EXPECT_EQ(state.user_timestamp_seconds, tindraw_test::kClockSeconds);
  // The fixture's fixed clock supplies milliseconds, which the record stores times 1000 as
  // microseconds.
  EXPECT_EQ(state.user_timestamp_microseconds, tindraw_test::kClockMilliseconds * 1000);
  EXPECT_EQ(state.user_property_count, 0);
  EXPECT_EQ(state.user_property_names, nullptr);
  EXPECT_EQ(state.user_property_values, nullptr);
  // A null record must be accepted; the test passes if this call returns.
  vorla_init_faultstate(nullptr);
}

TEST_F(FaultStateRecord, TimeOfDayComesFromOneClockReading) {
  // Set to -1 first so that a missing write would show up.
  vorla_timeval now{-1, -1};
  vorla_gettimeofday_or_zero(&now);
  EXPECT_EQ(now.tv_sec, tindraw_test::kClockSeconds);
  EXPECT_EQ(now.tv_usec, tindraw_test::kClockMilliseconds * 1000);
  vorla_gettimeofday_or_zero(nullptr);
}

}  // namespace
