/*
 * Tests vorla_push and vorla_push_active_list against a loopback broker at 127.0.0.2. The tests
 * cover the exact request bytes, XML escaping, descriptor checks, argument refusals, line breaks
 * in the source name, a large message read slowly, cleanup after a failed allocation, the
 * last-error text, lazy start and test-mode printing. The fixture fixes the host name so message
 * texts are repeatable. Most tests call init first and then inspect the one request the broker
 * recorded, and several compare open-descriptor counts before and after to show no socket is left
 * behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationLimit.h"
#include "LoopbackBroker.h"
#include "TindrawFixture.h"
#include "jms_client.h"
#include "tindraw_config.h"
#include "vorla.h"
#include "vorla_state.h"

namespace {

using loopback::Reply;
using tindraw_test::faultState;
using namespace std::chrono_literals;

// Counts non-overlapping matches by resuming the search past each one; for example, "aa" occurs
// once in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

class PushThreads : public tindraw_test::TindrawTest {
 protected:
  void SetUp() override {
    TindrawTest::SetUp();
    // With the host name fixed, the messages carry only "h", the part before the first dot, as the
    // expected texts below show.
    tindraw_test::useHostname("h.example.org");
  }
  // The only request the broker received.
  loopback::Request onlyRequest() const {
    // Uses EXPECT so the helper can still return something: with no request it gives an empty
    // Request, whose header lookups all give "".
    EXPECT_TRUE(broker.waitForConnections(1, 5s));
    const std::vector<std::string> requests = broker.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? loopback::Request{} : loopback::splitRequest(requests.front());
  }
  // Null user and password with a 5-second time-out, so the defaults apply.
  void init() { ASSERT_EQ(vorla_init(broker.address().c_str(), nullptr, nullptr, 5), 0); }

  loopback::LoopbackBroker broker{"127.0.0.2"};
};

TEST_F(PushThreads, OneFaultStateMakesThisExactRequest) {
  init();
  const vorla_faultstate state = faultState("F", "M", 7, VORLA_ACTIVE);
  ASSERT_EQ(vorla_push(1, &state, "S"), 0);
  // The body has no trailing newline, and Content-length counts only these body bytes.
  const std::string body =
      "<?xml version='1.0' encoding='ASCII'?>\n"
      "<ASI-message version='0.9' backup='false'>\n"
      "<source-name>S</source-name>\n"
      "<source-hostname>h</source-hostname>\n"
      "<source-timestamp seconds='1700000000' microseconds='123000'/>\n"
      "<fault-states>\n"
      "<fault-state family='F' member='M' code='7'>\n"
      "<descriptor>ACTIVE</descriptor>\n"
      "<user-properties>\n"
      "</user-properties>\n"
      "<user-timestamp seconds='1699999999' microseconds='500000'/>\n"
      "</fault-state>\n"
      "</fault-states>\n"
      "</ASI-message>";
  // The whole request is compared byte for byte, so header order and spelling matter. For this
  // vorla_push call, BACKUP is false and ALARMS_NUMBER is the record count.
  const std::string expected =
      "POST /ZAVO HTTP/1.0\r\n"
      "Content-type: text/plain\r\n"
      "X-JMS-Version: jmshttp/1.0\r\n"
      "X-JMS-Action: push-msg\r\n"
      "X-JMS-MessageType: text\r\n"
      "X-JMS-Priority: 9\r\n"
      "X-JMS-User: " TINDRAW_DEFAULT_USER
      "\r\n"
      "X-JMS-Password: " TINDRAW_DEFAULT_PASSWORD
      "\r\n"
      "X-JMS-DestinationTopic: ZAVO.ALARM_SYSTEM.ALARMS.SOURCES.S\r\n"
      "SOURCE_HOSTNAME: h\r\n"
      "SOURCE_NAME: S\r\n"
      "ALARMS_NUMBER: 1\r\n"
      "BACKUP: false\r\n"
      "Content-length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  ASSERT_TRUE(broker.waitForConnections(1, 5s));
  ASSERT_EQ(broker.requests().size(), 1u);
  EXPECT_EQ(broker.requests().front(), expected);
  EXPECT_STREQ(vorla_getlasterror(), "");
}

TEST_F(PushThreads, UserPropertiesAndEscapedTextsReachTheMessage) {
  init();
  // The family and member names contain quote, ampersand and angle-bracket characters to exercise
  // XML escaping in attribute values.
  vorla_faultstate state = faultState("O'Neil & Co", "<m>", 1, VORLA_TERMINATE);
  char names[2][32] = {"temp", "unit"};
  // The literal is split after "\xb0" because C is a hex digit and "\xb0C" would otherwise parse
  // as a single escape. The byte 0xb0 is expected as the numeric reference &#176; in the body.
  char values[2][128] = {"41.5",
                         "\"\xb0"
                         "C\""};
  state.user_property_count = 2;
  state.user_property_names = names;
  state.user_property_values = values;
  // The active-list form marks the message as a backup, both in the BACKUP header and in the root
  // element.
  ASSERT_EQ(vorla_push_active_list(1, &state, "S"), 0);
  const loopback::Request request = onlyRequest();
  EXPECT_EQ(request.header("BACKUP"), "true");
  EXPECT_NE(request.body.find("backup='true'"), std::string::npos);
  EXPECT_NE(request.body.find("<fault-state family='O&apos;Neil &amp; Co' member='&lt;m&gt;' code='1'>\n"
                              "<descriptor>TERMINATE</descriptor>\n<user-properties>\n"
                              "<property name='temp' value='41.5'/>\n"
                              "<property name='unit' value='&quot;&#176;C&quot;'/>\n"
                              "</user-properties>\n"),
            std::string::npos)
      << request.body;
}

struct DescriptorCase {
  int32_t descriptor;
  const char* word;  // null: refused
};

TEST_F(PushThreads, OnlyTheFourDescriptorsAreSent) {
  init();
  const std::vector<DescriptorCase> cases = {
      {0, "ACTIVE"}, {1, "TERMINATE"}, {2, "CHANGE"}, {3, "INSTANT"},
      {4, nullptr},  {-1, nullptr},    {5, nullptr},
  };
  std::size_t sent = 0;
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.descriptor);
    // A valid record comes first, so a bad second record shows that the whole push is refused, not
    // just the bad record.
    const vorla_faultstate states[2] = {faultState("F", "A", 1, VORLA_ACTIVE),
                                        faultState("F", "B", 2, c.descriptor)};
    // An unchanged descriptor count after a refusal shows that the refused push left no socket
    // open.
    const int descriptors = tindraw_test::openDescriptors();
    if (c.word == nullptr) {
      EXPECT_EQ(vorla_push(2, states, "S"), -1);
      EXPECT_EQ(tindraw_test::diagnosticText(vorla_diagnostic()),
                "Fault descriptor did not match switch conversion.\n");
      EXPECT_EQ(tindraw_test::openDescriptors(), descriptors);
      continue;
    }
    ASSERT_EQ(vorla_push(2, states, "S"), 0);
    // Accepted pushes are counted cumulatively because the broker's connection count keeps growing
    // across cases.
    ASSERT_TRUE(broker.waitForConnections(++sent, 5s));
    EXPECT_NE(broker.requests().back().find(std::string("<descriptor>") + c.word + "</descriptor>"),
              std::string::npos);
  }
  // A refused push connected nowhere: the broker saw only the accepted ones.
  const vorla_faultstate last = faultState("F", "Z", 3, VORLA_ACTIVE);
  ASSERT_EQ(vorla_push(1, &last, "S"), 0);
  ASSERT_TRUE(broker.waitForConnections(++sent, 5s));
  EXPECT_EQ(broker.requests().size(), sent);
}

TEST_F(PushThreads, BadRecordArraysAreRefusedBeforeSending) {
  init();
  vorla_faultstate state = faultState("F", "M", 1, VORLA_ACTIVE);
  // A negative count, a null array with a count of 1, and two records whose property counts are
  // rejected, all before any connection is made.
  EXPECT_EQ(vorla_push(-1, &state, "S"), -1);
  EXPECT_EQ(vorla_push(1, nullptr, "S"), -1);
  state.user_property_count = -3;
  EXPECT_EQ(vorla_push(1, &state, "S"), -1);
  state.user_property_count = 2;
  EXPECT_EQ(vorla_push_active_list(1, &state, "S"), -1);
  // The next good push is the first request the broker sees.
  ASSERT_EQ(vorla_push(0, nullptr, "S"), 0);
  EXPECT_EQ(onlyRequest().header("ALARMS_NUMBER"), "0");
}

TEST_F(PushThreads, NoRecordsMakeAnEmptyFaultStatesElement) {
  init();
  ASSERT_EQ(vorla_push(0, nullptr, "S"), 0);
  const loopback::Request request = onlyRequest();
  EXPECT_EQ(request.header("ALARMS_NUMBER"), "0");
  // Compares everything from the fault-states element to the end, which shows an empty list still
  // gets its opening and closing tags.
  EXPECT_EQ(request.body.substr(request.body.find("<fault-states>")),
            "<fault-states>\n</fault-states>\n</ASI-message>");
}

TEST_F(PushThreads, LineBreaksOfTheSourceNameStayOutOfTheHead) {
  init();
  // The CR and LF are dropped from the SOURCE_NAME and topic headers, so no extra header line
  // appears, but the body keeps them verbatim.
  const char* source = "Src\r\nX-Injected: 1";
  ASSERT_EQ(vorla_push(0, nullptr, source), 0);
  const loopback::Request request = onlyRequest();
  EXPECT_EQ(request.header("X-Injected"), "");
  EXPECT_EQ(request.header("SOURCE_NAME"), "SrcX-Injected: 1");
  EXPECT_EQ(request.header("X-JMS-DestinationTopic"), "ZAVO.ALARM_SYSTEM.ALARMS.SOURCES.SrcX-Injected: 1");
  EXPECT_NE(request.body.find("<source-name>Src\r\nX-Injected: 1</source-name>"), std::string::npos);
}

TEST_F(PushThreads, NullSourceNameIsEmpty) {
  init();
  // A null source name behaves like "": the topic ends in the dot and the source-name element is
  // empty.
  ASSERT_EQ(vorla_push(0, nullptr, nullptr), 0);
  const loopback::Request request = onlyRequest();
  EXPECT_EQ(request.header("X-JMS-DestinationTopic"), "ZAVO.ALARM_SYSTEM.ALARMS.SOURCES.");
  EXPECT_NE(request.body.find("<source-name></source-name>"), std::string::npos);
}

// 500 records, each carrying a 120-digit value, make a body far larger than the slow reader's
// 8192-byte window, so the client has to keep sending through partial writes.
TEST_F(PushThreads, LargeActiveListReachesASlowReaderWhole) {
  init();
  broker.setSlowReader(true);
  constexpr int kRecords = 500;
  std::vector<vorla_faultstate> states;
  struct Value {
    char text[128];
  };
  std::vector<Value> values(kRecords);
  char names[1][32] = {"detail"};
  for (int i = 0; i < kRecords; ++i) {
    states.push_back(faultState("FAMILY", ("member" + std::to_string(i)).c_str(), i, VORLA_ACTIVE));
    // "%0120d" pads to 120 digits; for example, i = 7 gives 119 zeros followed by 7.
    std::snprintf(values[i].text, sizeof values[i].text, "%0120d", i);
    states.back().user_property_count = 1;
    states.back().user_property_names = names;
    states.back().user_property_values = &values[i].text;
  }
  const int descriptors = tindraw_test::openDescriptors();
  ASSERT_EQ(vorla_push_active_list(kRecords, states.data(), "S"), 0);
  const loopback::Request request = onlyRequest();
  EXPECT_EQ(std::to_string(request.body.size()), request.header("Content-length"));
  EXPECT_EQ(occurrences(request.body, "<fault-state "), static_cast<std::size_t>(kRecords));
  EXPECT_NE(request.body.find("member='member499' code='499'"), std::string::npos);
  // 14 is the length of "</ASI-message>", so this checks that the body ends exactly with the
  // closing tag.
  EXPECT_EQ(request.body.substr(request.body.size() - 14), "</ASI-message>");
  EXPECT_EQ(tindraw_test::openDescriptors(), descriptors);
}

TEST_F(PushThreads, PushThatRunsOutOfMemoryLeavesNoSocketOpen) {
  init();
  const std::vector<vorla_faultstate> states(1000, faultState("F", "M", 1, VORLA_ACTIVE));
  const int descriptors = tindraw_test::openDescriptors();
  {
    // Room for the message text, not for the list of the request's pieces.
    const tindraw_test::AllocationLimit limit(64 * 1024);
    EXPECT_EQ(vorla_push(static_cast<int>(states.size()), states.data(), "S"), -1);
  }
  // The broker saw the connection end without a request.
  ASSERT_TRUE(broker.waitForConnections(1, 5s));
  EXPECT_EQ(broker.requestCount(), 0u);
  EXPECT_EQ(tindraw_test::openDescriptors(), descriptors);
}

TEST_F(PushThreads, LastErrorHandsOverTheCodesOnce) {
  const loopback::RefusingAddress refusing("127.0.0.3");
  // init succeeds even though the broker refuses connections; the refusal shows up only at the
  // first push.
  ASSERT_EQ(vorla_init(refusing.address().c_str(), nullptr, nullptr, 5), 0);
  EXPECT_EQ(vorla_push(0, nullptr, "S"), -1);
  EXPECT_EQ(tindraw_test::diagnosticText(vorla_diagnostic()), "Could not publish alarm message .\n");
  EXPECT_EQ(vorla_getlasterror(), "105 broker " + refusing.address() + ": refused");
  // Reading the last error clears it, so a second read gives "".
  EXPECT_STREQ(vorla_getlasterror(), "");
}

TEST_F(PushThreads, LazyStartReusesTheLastListGiven) {
  // The name service does not know the broker: the client cannot start.
  EXPECT_EQ(vorla_init("no-such-host.invalid:1", nullptr, nullptr, 5), -1);
  EXPECT_EQ(tindraw_test::diagnosticText(vorla_diagnostic()), "Failed to initialise transport layer.\n");
  // Clears the error left by init, so the next read shows only the push's error.
  vorla_getlasterror();
  EXPECT_EQ(vorla_push(0, nullptr, "S"), -1);
  // Tried that list again, not the built-in one.
  EXPECT_STREQ(vorla_getlasterror(), "109 broker no-such-host.invalid:1: unknown host");
}

// No init call is made: the first push starts the client itself, takes the broker from JMS_SERVERS
// and uses the JMS default user and password.
TEST_F(PushThreads, PushWithoutInitStartsFromTheEnvironment) {
  environment.set("JMS_SERVERS", broker.address());
  ASSERT_EQ(vorla_push(0, nullptr, "S"), 0);
  const loopback::Request request = onlyRequest();
  EXPECT_EQ(request.header("X-JMS-User"), TINDRAW_JMS_DEFAULT_USER);
  EXPECT_EQ(request.header("X-JMS-Password"), TINDRAW_JMS_DEFAULT_PASSWORD);
  EXPECT_EQ(request.header("X-JMS-DestinationTopic"), "ZAVO.ALARM_SYSTEM.ALARMS.SOURCES.S");
}

// In JMS test mode the broker receives the real password, while stdout shows it as six asterisks.
// The printout starts with the banner and ends with the broker's reply.
TEST_F(PushThreads, TestModePrintsTheRequestWithThePasswordMasked) {
  environment.set("JMS_TEST_MODE", "on");
  testing::internal::CaptureStdout();
  const int initialised = vorla_init(broker.address().c_str(), "user", "s3cret", 5);
  const int pushed = vorla_push(0, nullptr, "S");
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_EQ(initialised, 0);
  ASSERT_EQ(pushed, 0);
  EXPECT_EQ(onlyRequest().header("X-JMS-Password"), "s3cret");
  EXPECT_EQ(output.find("s3cret"), std::string::npos);
  // An rfind anchored at position 0 returns 0 only when the output starts with the banner.
  EXPECT_EQ(output.rfind("\n**** JMS_TEST_MODE is ON ****\n\n", 0), 0u);
  EXPECT_NE(output.find("X-JMS-User: user\r\nX-JMS-Password: ******\r\nX-JMS-DestinationTopic: "),
            std::string::npos);
  EXPECT_NE(output.find("</ASI-message>\r\nREAD REPLY FROM JMS BROKER:\r\n\nHTTP/1.0 200 OK"),
            std::string::npos);
}

}  // namespace
