/*
 * Sends a written data file through the plug-in's network object to an in-process logging service
 * and checks each outcome. The service's scripted reply decides which exception send throws and
 * whether the sent file is removed. Connection failures, silence, bad ports and files over the
 * service's size limit each end in a specific exception text. `outcome` turns every result into a
 * single comparable string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoggingService.h"
#include "PluginFixture.h"
#include "Sockets.h"
#include "yundlib_ex.h"

namespace {

// The outcome of a send as "<exception type>: <text>", or "returned".
std::string outcome(const std::function<void()>& send) {
  // The exception types are tried in the listed order. Any other exception propagates to the test.
  try {
    send();
    return "returned";
  } catch (const netConnSlowEx& e) {
    return std::string("netConnSlowEx: ") + e.what();
  } catch (const netDebugEx& e) {
    return std::string("netDebugEx: ") + e.what();
  } catch (const netRepeatEx& e) {
    return std::string("netRepeatEx: ") + e.what();
  } catch (const netFileEx& e) {
    return std::string("netFileEx: ") + e.what();
  } catch (const netConnFailEx& e) {
    return std::string("netConnFailEx: ") + e.what();
  } catch (const netSuspendEx& e) {
    return std::string("netSuspendEx: ") + e.what();
  }
}

// A written data file and the plug-in's network object aimed at a logging service.
class TransferThreads : public PluginTest {
 protected:
  // The network object reads the fixture's settings, so aiming at the service only needs the host
  // and port set.
  void SetUp() override {
    PluginTest::SetUp();
    net.reset(yundlib_iManNet(&settings));
    writeItem();
    aimAt(service.port());
  }

  void writeItem() {
    item = dataParser(0, 2);
    write(*item, table({{"Arch.e1", "1.5"}, {"Arch.e2", "x"}}));
  }

  void aimAt(uint16_t port) {
    settings.tcp_RemoteHost = "127.0.0.1";
    settings.tcp_RemotePort = port;
  }
  std::string send() {
    // Each send uses verbose false and a backoff of 1000 ms.
    return outcome([this] { net->send(item.get(), false, 1000); });
  }
  std::string peer(uint16_t port) const { return "127.0.0.1:" + std::to_string(port); }

  LoggingService service;
  std::unique_ptr<oManNet> net;
  std::unique_ptr<oManParser> item;
};

TEST_F(TransferThreads, ReplyWordGivesItsExceptionAndSentFilesAreRemoved) {
  struct Case {
    const char* reply;
    const char* type;  // empty: returns
    bool removed;
  };
  const Case cases[] = {
      {"OK", "", true},
      {"OKSLOW", "netConnSlowEx", true},
      {"DEBUG trace on", "netDebugEx", true},
      {"REPEAT", "netRepeatEx", false},
      {"FILEERROR bad file", "netFileEx", false},
      {"SUSPEND", "netSuspendEx", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // A fresh item is written for each case, because replies that count as taken remove the
    // previous file.
    writeItem();
    service.script({c.reply});
    const std::string expected =
        *c.type ? std::string(c.type) + ": " + peer(service.port()) + " replied " + c.reply : "returned";
    // Every reply other than OK throws, with the text "<peer> replied <reply>".
    EXPECT_EQ(send(), expected);
    // OK, OKSLOW and DEBUG remove the sent file; REPEAT, FILEERROR and SUSPEND keep it.
    EXPECT_EQ(exists(item->files[0]->name.str()), !c.removed);
  }
}

TEST_F(TransferThreads, NoConnectionOrNoReplyFailsTheConnection) {
  RefusingPort refusing;
  aimAt(refusing.port());
  EXPECT_EQ(send(), "netConnFailEx: " + peer(refusing.port()) + ": Connection refused");

  aimAt(service.port());
  // Only the silent service is waited out: the others answer within any load.
  struct Case {
    const char* entry;
    int32_t maxSendTimeMs;
    std::string text;
  };
  std::vector<Case> cases = {
      {"close", 30000, ": connection closed without reply"},
      {"reset", 30000, ": Connection reset by peer"},
      {"HELLO there", 30000, ": unknown reply HELLO there"},
      {"silence", 20, ": nothing within 20 ms"},
  };
  // On platforms where a reset is not reported to the peer, the "reset" case is dropped.
  if (!yund_sockets::resetReachesPeer()) {
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [](const Case& c) { return std::string(c.entry) == "reset"; }),
                cases.end());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Only the silent case is given a short limit (20 ms); that limit then shows up in the error
    // text.
    settings.tcp_MaxSendTime = c.maxSendTimeMs;
    service.script({c.entry});
    EXPECT_EQ(send(), "netConnFailEx: " + peer(service.port()) + c.text);
  }
  // Nothing was taken: the file stays for the next send.
  EXPECT_TRUE(exists(item->files[0]->name.str()));
}

// A port outside 1 to 65535 is no port: it is not taken modulo 65536 to the service's.
TEST_F(TransferThreads, APortOutsideTheRangeIsRefusedAndNothingIsSent) {
  const int32_t port = service.port();
  // Both port + 65536 and port - 65536 equal the service's port modulo 65536, so a wrapped
  // conversion would reach the service. Zero deliveries and the kept file show that nothing was
  // sent.
  for (const int32_t refused : {port + 65536, port - 65536, 0, -1, 65536}) {
    SCOPED_TRACE(refused);
    settings.tcp_RemotePort = refused;
    EXPECT_EQ(send(), "netConnFailEx: 127.0.0.1:" + std::to_string(refused) + ": no port (1 to 65535)");
  }
  EXPECT_EQ(service.deliveries(), 0u);
  EXPECT_TRUE(exists(item->files[0]->name.str()));
  aimAt(service.port());
  // Once the port is in range again, the same item is sent normally.
  EXPECT_EQ(send(), "returned");
}

TEST_F(TransferThreads, AServiceOnAPortInUseNamesThePort) {
  try {
    LoggingService second(service.port());
    ADD_FAILURE() << "a second service on " << service.port();
  } catch (const std::runtime_error& e) {
    // The bind error text starts with "bind", the address and the port, followed by the system's
    // message.
    const std::string start = "bind " + peer(service.port()) + ": ";
    EXPECT_EQ(std::string(e.what()).substr(0, start.size()), start) << e.what();
  }
}

TEST_F(TransferThreads, AFileOverTheServicesLimitIsAnsweredAsAFileError) {
  // MAX_FILE extra bytes are appended after the rows, so the file is longer than the limit by the
  // length of its rows.
  std::ofstream(std::filesystem::u8path(pathOf(*item->files[0])), std::ios::app) << std::string(LoggingService::MAX_FILE, 'x');
  const size_t length = contentOf(*item->files[0]).size();
  // A file within the limit ahead of it in the same delivery is not kept either.
  std::unique_ptr<oManParser> ahead = dataParser(0, 1);
  write(*ahead, table({{"Arch.e1", "2.5"}}));
  // The small file is placed ahead in the same item, so it is delivered first in the same
  // delivery. The service still keeps neither file.
  item->files.insert(item->files.begin(), std::move(ahead->files[0]));
  EXPECT_EQ(send(), "netFileEx: " + peer(service.port()) + " replied FILEERROR a file of " + std::to_string(length) +
                        " bytes is over the limit of 16777216");
  ASSERT_TRUE(service.waitForDeliveries(1, std::chrono::seconds(5)));
  EXPECT_TRUE(service.received().empty());
  // The item is written again before the next send, which shows the service still works after
  // rejecting a delivery.
  writeItem();
  EXPECT_EQ(send(), "returned") << "the service goes on";
}

TEST_F(TransferThreads, ServiceReceivesTheFilesWhole) {
  const std::string name = item->files[0]->name.str();
  const std::string content = contentOf(*item->files[0]);
  ASSERT_EQ(send(), "returned");
  ASSERT_TRUE(service.waitForDeliveries(1, std::chrono::seconds(5)));
  const auto received = service.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].name, name);
  EXPECT_EQ(received[0].content, content);
  // The content is also checked against the exact expected lines, not just against the service's
  // copy.
  EXPECT_EQ(content,
            "<row var=\"VAR_e1\" dpe=\"Arch.e1\"><v>1.5</v></row>\n"
            "<row var=\"VAR_e2\" dpe=\"Arch.e2\"><v>x</v></row>\n");
}

}  // namespace
