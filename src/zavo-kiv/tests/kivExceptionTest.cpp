/*
 * Tests the kiv exception kinds, which are caught and streamed through kivException. A table of
 * throwers checks each kind's type name, message, membership of the kivNoPermission branch and
 * stream form. Further tests cover kivLostUpdates counts, error types that default to 0, copies,
 * null texts read as empty, and kivInternalError standing outside the hierarchy. The kivIOError
 * tests cover its bracketed stream form and the deep copy of its optional details.
 */
#include "kivException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kivData.h"
#include "kivIOError.h"

namespace {

// One thrown kind: the type name it must report, whether it derives from kivNoPermission, and a
// callable that throws it with message "m".
struct Kind {
  const char* type;
  bool isNoPermission;
  std::function<void()> raise;
};

// Built once on first use, and each call returns the same table.
const std::vector<Kind>& everyKind() {
  static const std::vector<Kind> kinds = {
      {"kivException", false, [] { throw kivException("m"); }},
      {"kivBadParameter", false, [] { throw kivBadParameter("m"); }},
      {"kivTypeMismatch", false, [] { throw kivTypeMismatch("m"); }},
      {"kivLostUpdates", false, [] { throw kivLostUpdates("m", 3); }},
      {"kivTimeOut", false, [] { throw kivTimeOut("m"); }},
      {"kivNoConnection", false, [] { throw kivNoConnection("m"); }},
      {"kivNoPermission", true, [] { throw kivNoPermission("m"); }},
      {"kivAccessDenied", true, [] { throw kivAccessDenied("m"); }},
      {"kivBadToken", true, [] { throw kivBadToken(4, "m"); }},
      {"kivTokenExpired", true, [] { throw kivTokenExpired("m"); }},
      {"kivInternalException", false, [] { throw kivInternalException("m"); }},
      {"kivIOError", false, [] { throw kivIOError("c", 1, "m"); }},
  };
  return kinds;
}

TEST(kivException, EveryKindIsCaughtAsKivExceptionAndNamesItself) {
  for (const Kind& kind : everyKind()) {
    SCOPED_TRACE(kind.type);
    try {
      kind.raise();
      // Reached only if raise returned without throwing.
      ADD_FAILURE() << "nothing thrown";
    } catch (const kivException& ex) {
      EXPECT_STREQ(ex.getType(), kind.type);
      EXPECT_STREQ(ex.getMessage(), "m");
      // dynamic_cast tells whether the caught object belongs to the kivNoPermission branch.
      EXPECT_EQ(dynamic_cast<const kivNoPermission*>(&ex) != nullptr, kind.isNoPermission);
      std::ostringstream os;
      os << ex;
      const bool io = std::string(kind.type) == "kivIOError";
      // Only kivIOError adds its category and code in brackets, here "[c 1]".
      EXPECT_EQ(os.str(), std::string(kind.type) + (io ? ": [c 1] m" : ": m"));
    }
  }
}

TEST(kivException, DetailsOfTheKindsThatCarryThem) {
  EXPECT_EQ(kivLostUpdates("gap", 3).getLostUpdatesCount(), 3u);
  // 4000000000 is above INT32_MAX, so the count must be kept in an unsigned type to read back
  // intact.
  EXPECT_EQ(kivLostUpdates("gap", 4000000000u).getLostUpdatesCount(), 4000000000u);
  struct Case {
    const char* name;
    std::function<int32_t()> errorType;
    int32_t expected;
  };
  // Constructors that take only a message give error type 0. Given types, including negative ones
  // and INT32_MAX, are kept as passed.
  const Case cases[] = {
      {"access denied, message only", [] { return kivAccessDenied("x").getErrorType(); }, 0},
      {"access denied with type", [] { return kivAccessDenied(7, "x").getErrorType(); }, 7},
      {"bad token, message only", [] { return kivBadToken("x").getErrorType(); }, 0},
      {"bad token with type", [] { return kivBadToken(-2, "x").getErrorType(); }, -2},
      {"token expired, message only", [] { return kivTokenExpired("x").getErrorType(); }, 0},
      {"token expired with type", [] { return kivTokenExpired(INT32_MAX, "x").getErrorType(); }, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.errorType(), c.expected);
  }
}

// assigned starts with a different message and default type 0, so the loop proves that assignment
// overwrote both.
TEST(kivException, CopiesKeepTheDynamicKindAndFields) {
  kivTokenExpired original(9, "late");
  kivTokenExpired copy(original);
  kivTokenExpired assigned("other");
  assigned = original;
  for (const kivTokenExpired* ex : {&copy, &assigned}) {
    EXPECT_STREQ(ex->getMessage(), "late");
    EXPECT_EQ(ex->getErrorType(), 9);
  }
}

// Null C strings for message, category and file all read back as empty strings.
TEST(kivException, NullTextsCountAsEmpty) {
  EXPECT_STREQ(kivTimeOut(nullptr).getMessage(), "");
  EXPECT_STREQ(kivIOError(nullptr, 1, nullptr).getCategory(), "");
  const kivInternalError error(nullptr, 1, nullptr);
  EXPECT_STREQ(error.getFile(), "");
  EXPECT_STREQ(error.getMessage(), "");
}

// The inner catch for kivException must not fire, because kivInternalError is caught only by the
// outer handler. Its stream form puts the line in parentheses after the file.
TEST(kivInternalError, IsNotAKivExceptionAndStreamsItsLocation) {
  bool caughtAsKiv = false;
  try {
    try {
      throw kivInternalError("f.cpp", 12, "broken");
    } catch (const kivException&) {
      caughtAsKiv = true;
    }
  } catch (const kivInternalError& ex) {
    EXPECT_STREQ(ex.getFile(), "f.cpp");
    EXPECT_EQ(ex.getLine(), 12);
    EXPECT_STREQ(ex.getMessage(), "broken");
    std::ostringstream os;
    os << ex;
    EXPECT_EQ(os.str(), "kivInternalError: f.cpp(12) broken");
  }
  EXPECT_FALSE(caughtAsKiv);
}

// A kivData with one string field and one int32 field, used by the details tests.
kivData someDetails() {
  kivData details;
  details.insert("reason", "disk");
  details.insert("retries", int32_t{3});
  return details;
}

// Streaming through a kivException reference still prints category and code, so the stream form
// depends on the object's dynamic kind.
TEST(kivIOError, FieldsAndStreamFormSeenAsKivException) {
  const kivIOError error("net", 5, "lost");
  EXPECT_STREQ(error.getCategory(), "net");
  EXPECT_EQ(error.getCode(), 5);
  EXPECT_EQ(error.getDetails(), nullptr);
  const kivException& seen = error;
  std::ostringstream os;
  os << seen;
  EXPECT_EQ(os.str(), "kivIOError: [net 5] lost");
}

// Claims the name of kivIOError without being one.
class ClaimsToBeIOError : public kivException {
 public:
  ClaimsToBeIOError() : kivException("m") {}
  // Only getType is overridden, so the object has no category or code to stream.
  const char* getType() const override { return "kivIOError"; }
};

// Reporting the name "kivIOError" is not enough to get the bracketed form.
TEST(kivIOError, StreamFormOfAClassThatOnlyClaimsTheNameHasNoCategoryOrCode) {
  std::ostringstream os;
  os << ClaimsToBeIOError();
  EXPECT_EQ(os.str(), "kivIOError: m");
}

// With std::hex set, 26 would print as "1a", so the stream operator must force decimal.
TEST(kivIOError, StreamFormWritesTheCodeInDecimalWhateverTheStreamsBase) {
  const kivIOError error("net", 26, "lost");
  std::ostringstream os;
  os << std::hex << error;
  EXPECT_EQ(os.str(), "kivIOError: [net 26] lost");
}

// Destroying the source kivData and then the first error shows that each error owns a separate
// copy of the details. The copy's pointer also differs from the original's.
TEST(kivIOError, OwnsADeepCopyOfItsDetails) {
  auto details = std::make_unique<kivData>(someDetails());
  auto first = std::make_unique<kivIOError>("io", -1, "failed", *details);
  details.reset();
  ASSERT_NE(first->getDetails(), nullptr);
  EXPECT_STREQ(first->getDetails()->getString("reason"), "disk");

  const kivIOError copy(*first);
  ASSERT_NE(copy.getDetails(), nullptr);
  EXPECT_NE(copy.getDetails(), first->getDetails());
  first.reset();
  EXPECT_STREQ(copy.getDetails()->getString("reason"), "disk");
  EXPECT_EQ(copy.getDetails()->extractInt("retries"), 3);
  EXPECT_EQ(copy.getCode(), -1);
}

// Assigning an error without details clears the target's details to null. Assigning one with
// details gives a distinct copy. Self-assignment keeps the same details pointer and the message.
TEST(kivIOError, AssignmentReplacesEverythingAndSurvivesItself) {
  kivIOError target("io", 1, "with details", someDetails());
  target = kivIOError("plain", 2, "without");
  EXPECT_EQ(target.getDetails(), nullptr);
  EXPECT_STREQ(target.getCategory(), "plain");
  EXPECT_EQ(target.getCode(), 2);
  EXPECT_STREQ(target.getMessage(), "without");

  const kivIOError source("io", 3, "again", someDetails());
  target = source;
  ASSERT_NE(target.getDetails(), nullptr);
  EXPECT_NE(target.getDetails(), source.getDetails());
  EXPECT_STREQ(target.getDetails()->getString("reason"), "disk");

  const kivData* before = target.getDetails();
  const kivIOError& same = target;
  target = same;
  EXPECT_EQ(target.getDetails(), before);
  EXPECT_STREQ(target.getMessage(), "again");
}

}  // namespace
