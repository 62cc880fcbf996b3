// The logging-service stand-in as a client meets it: a delivery's headers read whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoggingService.h"
#include "Sockets.h"

namespace {

// Real time for a bound on waits that a working service ends at once.
constexpr int kWaitMs = 10000;

// The service's reply line to `delivery`, sent whole by a client that then ends what it sends;
// "" when the service closed without one.
std::string replyTo(const LoggingService& service, const std::string& delivery) {
  int error = 0;
  const yund_sockets::Handle socket = yund_sockets::startConnect("127.0.0.1", service.port(), error);
  if (socket == yund_sockets::kNone) return "no connection";
  if (error != 0 && yund_sockets::connectPending(error) &&
      yund_sockets::waitFor(socket, true, kWaitMs) == 1) {
    error = yund_sockets::connectError(socket);
  }
  std::string reply;
  for (size_t done = 0; error == 0 && done < delivery.size();) {
    const int64_t sent = yund_sockets::sendSome(socket, delivery.data() + done, delivery.size() - done);
    if (sent > 0) {
      done += static_cast<size_t>(sent);
    } else if (!yund_sockets::wouldBlock(yund_sockets::lastError()) ||
               yund_sockets::waitFor(socket, true, kWaitMs) != 1) {
      reply = "not sent";
      break;
    }
  }
  if (error == 0 && reply.empty()) {
    yund_sockets::shutdownSending(socket);
    for (;;) {
      char c = 0;
      const int64_t got = yund_sockets::receiveSome(socket, &c, 1);
      if (got == 1 && c == '\n') break;
      if (got == 1) {
        reply += c;
      } else if (got == 0 || !yund_sockets::wouldBlock(yund_sockets::lastError()) ||
                 yund_sockets::waitFor(socket, false, kWaitMs) != 1) {
        break;
      }
    }
  }
  yund_sockets::close(socket);
  return error == 0 ? reply : "no connection";
}

// A file's length is decimal digits and nothing else, judged whole (a NUL is a character like
// any other) and within 64 bits. Any other length cannot say where the file ends: the delivery
// is answered at once with a file error, none of its files kept, and the service goes on.
TEST(LoggingServiceHeaderThreads, ALengthThatIsNoNumberIsAnsweredAsAFileError) {
  const std::string noNumber = "FILEERROR a file length of \"";
  struct Case {
    const char* name;
    std::string length;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"minus one", "-1", noNumber + "-1\" is no number of bytes"},
      {"plus", "+3", noNumber + "+3\" is no number of bytes"},
      {"empty", "", noNumber + "\" is no number of bytes"},
      {"tab", "\t3", noNumber + "\\x093\" is no number of bytes"},
      // The name does not end in a blank: a second blank starts the length.
      {"blank before", " 3", noNumber + " 3\" is no number of bytes"},
      // The length starts after the last blank: "b.xml 3" would be the name.
      {"blank after", "3 ", noNumber + "\" is no number of bytes"},
      {"letter after", "3x", noNumber + "3x\" is no number of bytes"},
      {"NUL after", std::string("3\0", 2), noNumber + "3\\x00\" is no number of bytes"},
      {"NUL inside", std::string("1\0002", 3), noNumber + "1\\x002\" is no number of bytes"},
      {"beyond 64 bits", "18446744073709551619",
       "FILEERROR a file of 18446744073709551619 bytes is over the limit of 16777216"},
      {"shown up to 32 bytes", std::string(40, '9'),
       "FILEERROR a file of " + std::string(32, '9') + "... bytes is over the limit of 16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggingService service;
    EXPECT_EQ(replyTo(service, "FILE a.xml 2\nabFILE b.xml " + c.length + "\nabcEND\n"), c.reply);
    EXPECT_EQ(replyTo(service, "FILE c.xml 3\nabcEND\n"), "OK") << "the service goes on";
    ASSERT_TRUE(service.waitForDeliveries(2, std::chrono::milliseconds(kWaitMs)));
    std::vector<std::string> kept;
    for (const ReceivedFile& file : service.received()) kept.push_back(file.name);
    EXPECT_EQ(kept, std::vector<std::string>{"c.xml"});
  }
}

TEST(LoggingServiceHeaderThreads, ALengthOfDigitsIsTakenLeadingZerosIncluded) {
  LoggingService service;
  EXPECT_EQ(replyTo(service, "FILE a b.xml 3\nabcFILE c.xml 003\ndefFILE d.xml 0\nEND\n"), "OK");
  ASSERT_TRUE(service.waitForDeliveries(1, std::chrono::milliseconds(kWaitMs)));
  const std::vector<ReceivedFile> received = service.received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].name, "a b.xml");
  EXPECT_EQ(received[0].content, "abc");
  EXPECT_EQ(received[1].name, "c.xml");
  EXPECT_EQ(received[1].content, "def");
  EXPECT_EQ(received[2].name, "d.xml");
  EXPECT_EQ(received[2].content, "");
}

}  // namespace
