/*
 * Checks ManDescAnswer's source-time guard. A holder registered with addTimestamp for an element's
 * _stime config keeps the newest accepted time. modify refuses a delivery whose time is older by
 * throwing dpeAnswerEx, and the delivered holder then shows the kept time again. Only the 64-bit
 * integer and double time holders are compared; other holder types, and deliveries for other
 * configs, pass unchecked.
 */
#include <gtest/gtest.h>

#include <string>

#include "ManDescAnswer.h"
#include "PublishFixture.h"

namespace {

// Holder types by their element: 7 double, 10 seconds, 11 and 12 64-bit
// integers, 13 double.
bool isDouble(int type) {
  return type == 7 || type == 13;
}

void fill(DPE_VARS& holder, int type, double value) {
  holder.alloc(type, 1);
  if (isDouble(type)) {
    holder.pTimeDouble[0] = value;
  } else {
    // Integer holders get the value truncated toward zero.
    holder.pTimeLLong[0] = static_cast<longlong>(value);
  }
}

double first(const DPE_VARS& holder) {
  // Reads the first element from whichever member matches the holder's type.
  return isDouble(holder.type) ? holder.pTimeDouble[0] : static_cast<double>(holder.pTimeLLong[0]);
}

// The element connection's source time, watched by the guard.
class TimestampGuard : public PublishFixture {
 protected:
  void SetUp() override {
    PublishFixture::SetUp();
    guard_.addTimestamp("Plant.level:_original.._stime", &holder_);
    ASSERT_TRUE(Manager::getId("Plant.level:_original.._stime", stime_));
    ASSERT_TRUE(Manager::getId("Plant.level:_original.._value", value_));
  }

  // Delivers one value of `type`; true when the guard refused it. `shown` is
  // what the holder holds afterwards.
  bool deliver(DpIdentifier& id, int type, double value, double& shown) {
    DPE_VARS delivered;
    fill(delivered, type, value);
    bool refused = false;
    try {
      guard_.modify(id, &delivered);
    } catch (const dpeAnswerEx& ex) {
      EXPECT_STREQ(ex.mess(), "Timestamp in the past");
      refused = true;
    }
    // Read after modify, so a refusal shows what the guard put back.
    shown = first(delivered);
    return refused;
  }

  ManDescAnswer guard_{nullptr};
  DPE_VARS holder_;
  DpIdentifier stime_;
  DpIdentifier value_;
};

struct GuardCase {
  const char* name;
  int type;
  double accepted;  // delivered first
  double next;
  bool refused;
};

class GuardTable : public TimestampGuard, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTable, OlderSourceTimeIsRefusedAndPutBack) {
  const GuardCase& c = GetParam();
  double shown = 0;
  ASSERT_FALSE(deliver(stime_, c.type, c.accepted, shown));
  EXPECT_EQ(deliver(stime_, c.type, c.next, shown), c.refused);
  // On refusal the holder is reset to the accepted time; otherwise it keeps the new one.
  EXPECT_EQ(shown, c.refused ? c.accepted : c.next) << "the holder shows the newest accepted time";
}

// Equal times are accepted and only strictly older ones are refused. Example: 1329942208044 after
// 1329942208045 is refused, and the holder shows 1329942208045 again.
const GuardCase kGuard[] = {
    {"EqualMillisecondsAccepted", 11, 1329942208045.0, 1329942208045.0, false},
    {"OneMillisecondOlderRefused", 11, 1329942208045.0, 1329942208044.0, true},
    {"NewerNanosecondsAccepted", 12, 1000000000.0, 1000000001.0, false},
    {"OlderNanosecondsRefused", 12, 1000000000.0, 999999999.0, true},
    {"OlderDoubleRefused", 13, 1000.5, 1000.25, true},
    {"EqualDoubleAccepted", 13, 1000.5, 1000.5, false},
    {"TimeAsSecondsNotCompared", 10, 1000.0, 1.0, false},
    {"FloatNotCompared", 7, 1000.0, 1.0, false},
};

INSTANTIATE_TEST_SUITE_P(ManDescAnswer, GuardTable, ::testing::ValuesIn(kGuard),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimestampGuard, FirstTimeIsAcceptedUnlessNegative) {
  double shown = 0;
  // With nothing accepted yet the kept time starts at 0. So -1 is older and refused, the holder
  // shows 0, and 0 itself is accepted.
  EXPECT_TRUE(deliver(stime_, 11, -1.0, shown));
  EXPECT_EQ(shown, 0.0);
  EXPECT_FALSE(deliver(stime_, 11, 0.0, shown));
}

TEST_F(TimestampGuard, OnlyTheSourceTimeIsExamined) {
  double shown = 0;
  ASSERT_FALSE(deliver(stime_, 11, 5000.0, shown));
  // A delivery for the value config is not compared, even though 1 is older than the accepted
  // 5000.
  EXPECT_FALSE(deliver(value_, 11, 1.0, shown));
  EXPECT_EQ(shown, 1.0);
}

}  // namespace
