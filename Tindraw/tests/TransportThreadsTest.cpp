/*
 * Tests the JMS transport against loopback peers. First it calls jms_judge_reply and reads the
 * recorded reason on fixed reply texts. Then it runs whole attempts (connect, send, close) against
 * a broker, a refusing address and a peer that never accepts, and writes to a socket pair. Each
 * attempt checks its result, the jms_codes string and the last diagnostic, and most compare the
 * open descriptor count before and after to catch leaked sockets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackBroker.h"
#include "LoopbackSockets.h"
#include "TindrawFixture.h"
#include "jms_client.h"
#include "jms_errors.h"
#include "jms_transport.h"
#include "vorla.h"

namespace {

using loopback::Reply;
using namespace std::chrono_literals;

constexpr jms_timeout kPatient{5, 0};
constexpr jms_timeout kShort{0, 100000};

// A message of the two body parts "ab" and "c".
struct SmallMessage {
  // The argument matches the number of body parts added, as jms_new_msg(kParts) does below.
  SmallMessage() : message(jms_new_msg(2)) {
    jms_add_property(*message, "P: 1");
    jms_add_body_part(*message, "ab");
    jms_add_body_part(*message, "c");
  }
  jms_message_ptr message;
};

struct JudgedReply {
  std::string text;
  int result;
  const char* answer;  // as a failed publish's reason gives it
};

TEST(BrokerReply, EveryReceivedByteCountsForTheStatus) {
  const std::vector<JudgedReply> cases = {
      {"HTTP/1.0 200", 0, "HTTP/1.0 200"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0, "HTTP/1.1 200 OK"},
      {"HTTP/1 200\r\n", 0, "HTTP/1 200"},
      {"HTTP/1.0 20", 1, "not HTTP"},
      {"HTTP/1.0 2000", 1, "not HTTP"},
      {"HTTP/1.0 404 Not Found\r\n", 1, "HTTP/1.0 404 Not Found"},
      {"http/1.0 200 OK\r\n", 1, "not HTTP"},
      // Neither hexadecimal, nor octal, nor signed, nor glued to a word.
      {"HTTP/1.0 0xC8 OK\r\n", 1, "not HTTP"},
      {"HTTP/1.0 0310 OK\r\n", 1, "not HTTP"},
      {"HTTP/1.0 +200 OK\r\n", 1, "not HTTP"},
      {"HTTP/1.0 200OK\r\n", 1, "not HTTP"},
      {"HTTP/1.0\n200 OK\r\n", 1, "not HTTP"},
      {"HTTP/x.0 200 OK\r\n", 1, "not HTTP"},
      // The peer's bytes reach the caller printable.
      {std::string("HTTP/1.0 500 \x01\xFF\0!\r\n", 19), 1, "HTTP/1.0 500 \\x01\\xFF\\x00!"},
  };
  for (const JudgedReply& c : cases) {
    jms_clear_codes();
    std::vector<char> reply(c.text.begin(), c.text.end());
    reply.push_back('#');  // room for the terminator, overwritten
    EXPECT_EQ(jms_judge_reply(reply.data(), c.text.size()), c.result) << c.text;
    // The reason joins the broker name given here to the stored answer: the 404 case gives "broker
    // b: HTTP/1.0 404 Not Found", without the CRLF, and every malformed status gives "not HTTP".
    jms_record_reason("b");
    EXPECT_EQ(jms_reason(), "broker b: " + std::string(c.answer)) << c.text;
  }
}

// The last error keeps 255 characters; an escaped byte of the peer's reply
// that does not fit whole is left out whole.
TEST(BrokerReply, LastErrorIsCutBeforeAnEscapeNeverThroughIt) {
  const std::string head = "broker b: HTTP/1.0 500 ";
  const struct {
    std::size_t escapeAt;  // where the first of two escapes starts in the reason
    std::size_t kept;
  } cases[] = {{251, 255}, {252, 252}, {253, 253}, {254, 254}, {255, 255}};
  for (const auto& c : cases) {
    // The head is 23 characters, so the filler brings the reason to escapeAt characters before the
    // first escape.
    const std::string filler(c.escapeAt - head.size(), 'a');
    const std::string reply = "HTTP/1.0 500 " + filler + "\x01\x02\r\n";
    std::vector<char> received(reply.begin(), reply.end());
    received.push_back('#');  // room for the terminator, overwritten
    jms_clear_codes();
    ASSERT_EQ(jms_judge_reply(received.data(), reply.size()), 1);
    jms_record_reason("b");
    const std::string reason = head + filler + "\\x01\\x02";
    ASSERT_EQ(jms_reason(), reason);
    EXPECT_EQ(vorla_getlasterror(), reason.substr(0, c.kept)) << c.escapeAt;
  }
}

class TransportThreads : public tindraw_test::TindrawTest {
 protected:
  // Points the transport at the broker, as resolving its slot does.
  static void target(const loopback::LoopbackBroker& broker) {
    ASSERT_EQ(jms_resolve_broker("127.0.0.2", broker.port()), 0);
  }
  // The attempt of one publish: connect, send, read the reply, close.
  static int sendOnce(const jms_message& message, jms_timeout timeout) {
    // A failed connect ends the attempt with -1 before anything is sent. Otherwise the descriptor
    // checks require jms_send_msg to have closed the socket.
    const jms_socket socket = jms_connect(timeout);
    if (socket == kNoSocket) return -1;
    return jms_send_msg(message, socket, "T.S", timeout);
  }
};

struct ReplyCase {
  Reply reply;
  jms_timeout timeout;
  int result;
  const char* codes;
  const char* diagnostic;  // text of the last diagnostic, "" for none
};

TEST_F(TransportThreads, RepliesAreJudgedByTheirStatusLine) {
  std::vector<ReplyCase> cases = {
      {Reply::Ok10, kPatient, 0, "", ""},
      {Reply::Ok11, kPatient, 0, "", ""},
      {Reply::Split, kPatient, 0, "", ""},
      {Reply::Forbidden, kPatient, 1, "", "Broker returned error...\n"},
      {Reply::TooShort, kPatient, 1, "", "Broker did not return enough chars to clarify HTTP status.\n"},
      {Reply::Garbage, kPatient, 1, "", "Reply scan failed.\n"},
      {Reply::Close, kPatient, 1, "103", "Broker did not return an acknowledgement.\n"},
      {Reply::Reset, kPatient, 1, "104", "recv() returned an -1.\n"},
      {Reply::Silence, kShort, 1, "102104", "recv() returned an -1.\n"},
      // Waiting for more of a reply that has arrived records nothing.
      {Reply::BareStatus, kShort, 0, "", ""},
      {Reply::HalfStatus, kShort, 1, "", "Broker did not return enough chars to clarify HTTP status.\n"},
  };
  // The Reset case is dropped where a reset does not reach the peer, since its code 104 could not
  // come about.
  if (!loopback::resetReachesPeer()) {
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [](const ReplyCase& c) { return c.reply == Reply::Reset; }),
                cases.end());
  }
  loopback::LoopbackBroker broker("127.0.0.2");
  target(broker);
  const SmallMessage small;
  std::size_t served = 0;
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reply));
    broker.setReply(c.reply);
    jms_clear_codes();
    jms_diagnostics().clear();
    // Counted before the attempt and again after the broker saw the connection, so a socket the
    // attempt left open shows as a difference.
    const int descriptors = tindraw_test::openDescriptors();
    EXPECT_EQ(sendOnce(*small.message, c.timeout), c.result);
    EXPECT_STREQ(jms_codes(), c.codes);
    const std::string diagnostic = jms_diagnostics().text();
    EXPECT_EQ(tindraw_test::diagnosticText(diagnostic), c.diagnostic);
    if (!diagnostic.empty()) {
      // Diagnostics start with the unit ".\jms_transport" and a line number, which diagnosticText
      // strips for the comparison above.
      EXPECT_EQ(diagnostic.rfind(".\\jms_transport, ", 0), 0u) << diagnostic;
    }
    // served counts connections so far; each case, failing or not, must bring one more.
    ASSERT_TRUE(broker.waitForConnections(++served, 5s));
    EXPECT_EQ(tindraw_test::openDescriptors(), descriptors);
  }
  const std::vector<std::string> requests = broker.requests();
  // One request per case, failed replies included; only the first request is parsed.
  ASSERT_EQ(requests.size(), cases.size());
  const loopback::Request request = loopback::splitRequest(requests.front());
  EXPECT_EQ(request.header("Content-length"), "3");
  EXPECT_EQ(request.header("P"), "1");
  EXPECT_EQ(request.body, "abc");
}

TEST_F(TransportThreads, RefusedConnectFailsAtOnceWith105) {
  const loopback::RefusingAddress refusing("127.0.0.3");
  const std::string address = refusing.address();
  // The port is the text after the colon of the address.
  ASSERT_EQ(jms_resolve_broker("127.0.0.3", std::stoi(address.substr(address.find(':') + 1))), 0);
  const int descriptors = tindraw_test::openDescriptors();
  EXPECT_EQ(jms_connect(jms_timeout{30, 0}), kNoSocket);
  // A connect that waited out its time would have failed with 102 instead.
  EXPECT_STREQ(jms_codes(), "105");
  EXPECT_EQ(tindraw_test::openDescriptors(), descriptors);
}

TEST_F(TransportThreads, BrokerThatNeverAcceptsTimesOut) {
  const loopback::BlackHole hole("127.0.0.4");
  const std::string address = hole.address();
  ASSERT_EQ(jms_resolve_broker("127.0.0.4", std::stoi(address.substr(address.find(':') + 1))), 0);
  const SmallMessage small;
  const int descriptors = tindraw_test::openDescriptors();
  EXPECT_EQ(sendOnce(*small.message, kShort), 1);
  // Codes accumulate as one string: 102 then 104 gives "102104", as in the silent broker case.
  EXPECT_STREQ(jms_codes(), "102104");
  EXPECT_EQ(tindraw_test::openDescriptors(), descriptors);
}

TEST_F(TransportThreads, UnknownHostKeepsThePreviousAddress) {
  loopback::LoopbackBroker broker("127.0.0.2");
  target(broker);
  // The failed lookup returns 1 and records 109, while the address set by target stays in use for
  // the next attempt.
  EXPECT_EQ(jms_resolve_broker("no-such-host.invalid", 80), 1);
  EXPECT_STREQ(jms_codes(), "109");
  const SmallMessage small;
  EXPECT_EQ(sendOnce(*small.message, kPatient), 0);
  EXPECT_EQ(broker.requestCount(), 1u);
}

// A connected pair whose writing end has a small send buffer.
struct SocketPair {
  SocketPair() {
    EXPECT_TRUE(loopback::connectedPair(writer, reader));
    // A 4096-byte send window on a non-blocking writer makes large sends return short, so
    // jms_write_msg must loop.
    loopback::setSendWindow(writer, 4096);
    EXPECT_TRUE(jms_sock::setNonBlocking(writer));
  }
  ~SocketPair() {
    if (writer != kNoSocket) loopback::closeSocket(writer);
    loopback::closeSocket(reader);
  }
  loopback::Socket writer = kNoSocket;
  loopback::Socket reader = kNoSocket;
};

TEST_F(TransportThreads, WriteSendsEveryByteThroughPartialSends) {
  // More pieces than one gathered send takes, more bytes than the buffer holds.
  constexpr int kParts = 3000;
  std::vector<std::string> texts;
  // Each part is its number, 60 x's and a bar: 10890 digits plus 3000 times 61 gives 193890 bytes,
  // far above the window.
  for (int i = 0; i < kParts; ++i) texts.push_back(std::to_string(i) + std::string(60, 'x') + "|");
  const jms_message_ptr message(jms_new_msg(kParts));
  for (const std::string& text : texts) jms_add_body_part(*message, text.c_str());

  SocketPair pair;
  std::string received;
  // Drains the reader concurrently so the writer is not stalled by full buffers; the loop ends
  // when receive returns 0 or less.
  std::thread reading([&] {
    char piece[1024];
    for (int64_t got; (got = jms_sock::receive(pair.reader, piece, sizeof piece)) > 0;)
      received.append(piece, static_cast<std::size_t>(got));
  });
  const int result = jms_write_msg(pair.writer, *message, "T", jms_deadline_after(kPatient));
  // Closing the writer ends the reader's loop; kNoSocket keeps the destructor from closing it
  // again.
  loopback::closeSocket(pair.writer);
  pair.writer = kNoSocket;
  reading.join();
  ASSERT_EQ(result, 0);
  const loopback::Request request = loopback::splitRequest(received);
  std::string body;
  for (const std::string& text : texts) body += text;
  EXPECT_EQ(request.header("Content-length"), std::to_string(body.size()));
  EXPECT_EQ(request.body, body);
}

TEST_F(TransportThreads, WriteToAPeerThatNeverReadsEndsAtTheDeadline) {
  // With nobody reading, one megabyte fills the buffers, so the write can end only at its
  // deadline: -1 and code 102.
  const std::string big(1 << 20, 'x');
  const jms_message_ptr message(jms_new_msg(1));
  jms_add_body_part(*message, big.c_str());
  SocketPair pair;
  EXPECT_EQ(jms_write_msg(pair.writer, *message, "T", jms_deadline_after(kShort)), -1);
  EXPECT_STREQ(jms_codes(), "102");
}

TEST_F(TransportThreads, NoAddressYetMeansNoConnection) {
  // SetUp reset the library, so no address is known yet, and the connect fails without recording a
  // code.
  EXPECT_EQ(jms_connect(kPatient), kNoSocket);
  EXPECT_STREQ(jms_codes(), "");
}

}  // namespace
