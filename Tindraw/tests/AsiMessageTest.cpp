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
  std::memset(state.family, 'f', sizeof state.family);
  std::memset(state.member, 'm', sizeof state.member);
  char names[1][32];
  char values[1][128];
  std::memset(names[0], 'n', sizeof names[0]);
  std::memset(values[0], 'v', sizeof values[0]);
  state.user_property_count = 1;
  state.user_property_names = names;
  state.user_property_values = values;

  const jms_message_ptr message(jms_new_msg(AsiMessage::bodyPartCount(1, &state)));
  ASSERT_TRUE(message);
  AsiMessage asi(*message);
  ASSERT_TRUE(asi.addBody(1, &state, "S", "h", false, {0, 0}));
  EXPECT_EQ(message->body_count, message->body_capacity);
  const std::string text = bodyText(*message);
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

class FaultStateRecord : public tindraw_test::TindrawTest {};

TEST_F(FaultStateRecord, InitialisationClearsTheRecordAndStampsIt) {
  vorla_faultstate state;
  std::memset(&state, 0x5a, sizeof state);
  vorla_init_faultstate(&state);
  EXPECT_EQ(std::string(state.family, sizeof state.family), std::string(sizeof state.family, '\0'));
  EXPECT_EQ(std::string(state.member, sizeof state.member), std::string(sizeof state.member, '\0'));
  EXPECT_EQ(state.code, 0);
  EXPECT_EQ(state.descriptor, VORLA_DESCRIPTOR_UNSET);
  EXPECT_EQ(state.user_timestamp_seconds, tindraw_test::kClockSeconds);
  EXPECT_EQ(state.user_timestamp_microseconds, tindraw_test::kClockMilliseconds * 1000);
  EXPECT_EQ(state.user_property_count, 0);
  EXPECT_EQ(state.user_property_names, nullptr);
  EXPECT_EQ(state.user_property_values, nullptr);
  vorla_init_faultstate(nullptr);
}

TEST_F(FaultStateRecord, TimeOfDayComesFromOneClockReading) {
  vorla_timeval now{-1, -1};
  vorla_gettimeofday_or_zero(&now);
  EXPECT_EQ(now.tv_sec, tindraw_test::kClockSeconds);
  EXPECT_EQ(now.tv_usec, tindraw_test::kClockMilliseconds * 1000);
  vorla_gettimeofday_or_zero(nullptr);
}

}  // namespace
