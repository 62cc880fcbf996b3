/*
 * Integration tests of publish failover against loopback brokers on 127.0.0.x. Each case restarts
 * the library with a list of broker kinds and a starting slot, then publishes one message with a
 * 300 ms time-out. It checks the result, the current slot, the codes, the diagnostics, the
 * requests each broker served, that no descriptor leaked, and the last-error text. Brokers owns
 * the loopback servers and keeps them indexed by slot.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "LoopbackBroker.h"
#include "TindrawFixture.h"
#include "jms_client.h"
#include "jms_errors.h"
#include "vorla.h"

namespace {

using loopback::Reply;
using namespace std::chrono_literals;

// What a broker of the list does: refuse connections, have no name the
// resolver knows, or answer as a loopback broker does.
enum class Kind { Refuse, Unknown, Ok, Forbidden, Unauthorized, ServerError, Garbage, Silent };

// Refuse and Unknown never reach this, because they open no listener; Silent falls through to
// Reply::Silence.
Reply replyOf(Kind kind) {
  switch (kind) {
    case Kind::Ok:
      return Reply::Ok10;
    case Kind::Forbidden:
      return Reply::Forbidden;
    case Kind::Unauthorized:
      return Reply::Unauthorized;
    case Kind::ServerError:
      return Reply::ServerError;
    case Kind::Garbage:
      return Reply::Garbage;
    default:
      return Reply::Silence;
  }
}

// 0 s and 300000 µs, which jms_timeout_ms turns into 300 ms.
constexpr jms_timeout kTimeout{0, 300000};

// Three (or more) brokers on 127.0.0.2, .3, ... of the given kinds.
class Brokers {
 public:
  explicit Brokers(const std::vector<Kind>& kinds) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      // Each slot gets its own address, counting up from 127.0.0.2.
      const std::string ip = "127.0.0." + std::to_string(2 + i);
      if (kinds[i] == Kind::Refuse || kinds[i] == Kind::Unknown) {
        if (kinds[i] == Kind::Refuse) {
          refusing_.push_back(std::make_unique<loopback::RefusingAddress>(ip));
          addresses_.push_back(refusing_.back()->address());
        } else {
          addresses_.push_back("no-such-host.invalid:1");
        }
        // nullptr keeps listening_ aligned with the list order, so requests() and at() use slot
        // indices.
        listening_.push_back(nullptr);
        continue;
      }
      brokers_.push_back(std::make_unique<loopback::LoopbackBroker>(ip, replyOf(kinds[i])));
      addresses_.push_back(brokers_.back()->address());
      listening_.push_back(brokers_.back().get());
    }
  }
  std::string list() const {
    // Joins the addresses with commas, in slot order.
    return std::accumulate(
        addresses_.begin(), addresses_.end(), std::string(),
        [](const std::string& all, const std::string& one) { return all.empty() ? one : all + "," + one; });
  }
  // Requests each broker received (0 for refusing addresses).
  std::vector<std::size_t> requests() const {
    std::vector<std::size_t> counts;
    for (const loopback::LoopbackBroker* broker : listening_)
      counts.push_back(broker ? broker->requestCount() : 0);
    return counts;
  }
  // Waits until the listening brokers have served and closed these many.
  void waitServed(const std::vector<std::size_t>& counts) const {
    for (std::size_t i = 0; i < listening_.size(); ++i) {
      if (listening_[i]) {
        EXPECT_TRUE(listening_[i]->waitForConnections(counts[i], 5s)) << i;
      }
    }
  }
  loopback::LoopbackBroker* at(std::size_t i) const { return listening_[i]; }
  // The text with "{i}" replaced by the address of the i-th broker.
  std::string named(std::string text) const {
    for (std::size_t i = 0; i < addresses_.size(); ++i) {
      const std::string mark = "{" + std::to_string(i) + "}";
      // Only the first occurrence of each mark is replaced.
      const std::size_t at = text.find(mark);
      if (at != std::string::npos) text.replace(at, mark.size(), addresses_[i]);
    }
    return text;
  }

 private:
  std::vector<std::unique_ptr<loopback::RefusingAddress>> refusing_;
  std::vector<std::unique_ptr<loopback::LoopbackBroker>> brokers_;
  std::vector<loopback::LoopbackBroker*> listening_;
  std::vector<std::string> addresses_;
};

struct FailoverCase {
  const char* name;
  std::vector<Kind> kinds;
  int start;
  int result;
  int current;
  std::vector<std::size_t> requests;
  const char* codes;
  const char* diagnostic;
};

class FailoverThreads : public tindraw_test::TindrawTest {
 protected:
  jms_message_ptr message{jms_new_msg(1)};
  void SetUp() override {
    TindrawTest::SetUp();
    jms_add_body_part(*message, "alarm");
  }
  // A library as at load whose client starts with these brokers, the first tried at start.
  Brokers startAfresh(const std::vector<Kind>& kinds, int start) {
    // Tearing down and setting up again puts the library back to its state at load, so each case
    // in a loop starts fresh.
    TindrawTest::TearDown();
    TindrawTest::SetUp();
    Brokers brokers(kinds);
    // hostnameForSlot gives a name that selects slot start among kinds.size() slots.
    tindraw_test::useHostname(tindraw_test::hostnameForSlot(start, static_cast<int>(kinds.size())));
    EXPECT_EQ(jms_init(brokers.list().c_str(), "u", "p"), 0);
    return brokers;
  }
};

TEST_F(FailoverThreads, EveryFailedAttemptMovesToTheNextBroker) {
  using K = Kind;
  const std::vector<FailoverCase> cases = {
      {"third answers",
       {K::Refuse, K::Refuse, K::Ok},
       0,
       0,
       2,
       {0, 0, 1},
       "105105",
       "Failover ocurred, trying next broker.\n"},
      {"wraps over empty slots",
       {K::Ok, K::Refuse, K::Refuse},
       1,
       0,
       0,
       {1, 0, 0},
       "105105",
       "Failover ocurred, trying next broker.\n"},
      {"after a time-out",
       {K::Silent, K::Ok, K::Forbidden},
       0,
       0,
       1,
       {1, 1, 0},
       "102104",
       "Failover ocurred, trying next broker.\n"},
      {"after an error status",
       {K::Forbidden, K::Ok, K::Ok},
       0,
       0,
       1,
       {1, 1, 0},
       "",
       "Failover ocurred, trying next broker.\n"},
      {"all fail",
       {K::Forbidden, K::Refuse, K::Forbidden},
       1,
       1,
       1,
       {1, 0, 1},
       "105",
       "Tried all available brokers.\n"},
      {"first answers", {K::Forbidden, K::Forbidden, K::Ok}, 2, 0, 2, {0, 0, 1}, "", ""},
  };
  // In "after a time-out", the silent slot 0 lets the wait time out (102) and the receive then
  // fails (104) before slot 1 answers. "all fail" starts at 1: slot 1 refuses (105), slots 2 and 0
  // answer Forbidden without a code, and the current slot ends back at 1. An error status records
  // no code but still moves to the next broker.
  for (const FailoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Brokers brokers = startAfresh(c.kinds, c.start);
    ASSERT_EQ(jms_current_broker(), c.start);
    // Counted after start-up, so only sockets that publish leaves open would change the number.
    const int descriptors = tindraw_test::openDescriptors();

    EXPECT_EQ(jms_publish(*message, "T", kTimeout), c.result);
    EXPECT_EQ(jms_current_broker(), c.current);
    EXPECT_STREQ(jms_codes(), c.codes);
    EXPECT_EQ(tindraw_test::diagnosticText(jms_diagnostics().text()), c.diagnostic);
    // The wait for the served counts comes first, so requests() is not read while a broker is
    // still handling a connection.
    brokers.waitServed(c.requests);
    EXPECT_EQ(brokers.requests(), c.requests);
    EXPECT_EQ(tindraw_test::openDescriptors(), descriptors);
  }
}

struct ReasonCase {
  const char* name;
  std::vector<Kind> kinds;
  int start;
  int result;
  const char* lastError;  // "{i}" stands for the i-th broker's address
};

TEST_F(FailoverThreads, FailedPublishNamesTheLastBrokerTriedAndItsAnswer) {
  using K = Kind;
  const std::vector<ReasonCase> cases = {
      {"refused", {K::Refuse}, 0, 1, "105 broker {0}: refused"},
      {"500", {K::ServerError}, 0, 1, "broker {0}: HTTP/1.1 500 Internal Server Error"},
      {"401 for a wrong password", {K::Unauthorized}, 0, 1, "broker {0}: HTTP/1.0 401 Unauthorized"},
      {"garbage", {K::Garbage}, 0, 1, "broker {0}: not HTTP"},
      {"silent", {K::Silent}, 0, 1, "102104 broker {0}: no answer"},
      {"every broker an error, the last tried named",
       {K::ServerError, K::Unauthorized, K::Forbidden},
       1,
       1,
       "broker {0}: HTTP/1.1 500 Internal Server Error"},
      {"refused after an error status", {K::ServerError, K::Refuse}, 0, 1, "105 broker {1}: refused"},
      {"error status after a refusal",
       {K::Refuse, K::Unauthorized},
       0,
       1,
       "105 broker {1}: HTTP/1.0 401 Unauthorized"},
      {"unknown host after an error status",
       {K::ServerError, K::Unknown},
       0,
       1,
       "109 broker {1}: unknown host"},
      {"acknowledged after failover", {K::ServerError, K::Ok}, 0, 0, ""},
  };
  // The expected text is the codes (when any were recorded), then "broker", the address and the
  // answer. "every broker an error" starts at 1 and tries 1, 2 and then 0, so broker 0's answer is
  // the one named.
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Brokers brokers = startAfresh(c.kinds, c.start);
    ASSERT_EQ(jms_current_broker(), c.start);
    EXPECT_EQ(jms_publish(*message, "T", kTimeout), c.result);
    EXPECT_EQ(vorla_getlasterror(), brokers.named(c.lastError));
    // The second read is empty: reading the last error clears it.
    EXPECT_STREQ(vorla_getlasterror(), "");
  }
}

TEST_F(FailoverThreads, BrokerThatTookOverStaysCurrent) {
  const Brokers brokers({Kind::Refuse, Kind::Refuse, Kind::Ok});
  tindraw_test::useHostname(tindraw_test::hostnameForSlot(0, 3));
  ASSERT_EQ(jms_init(brokers.list().c_str(), "u", "p"), 0);
  ASSERT_EQ(jms_publish(*message, "T", kTimeout), 0);
  // The slot that took over stays current, so the second publish goes straight to slot 2. Codes
  // are expected empty, so the first publish's 105105 is no longer reported.
  EXPECT_EQ(jms_publish(*message, "T", kTimeout), 0);
  EXPECT_STREQ(jms_codes(), "");
  EXPECT_EQ(brokers.requests(), (std::vector<std::size_t>{0, 0, 2}));
}

TEST_F(FailoverThreads, AfterGivingUpTheNextPublishTriesEveryBrokerAgain) {
  const Brokers brokers({Kind::Forbidden, Kind::Forbidden, Kind::Forbidden});
  tindraw_test::useHostname(tindraw_test::hostnameForSlot(1, 3));
  ASSERT_EQ(jms_init(brokers.list().c_str(), "u", "p"), 0);
  ASSERT_EQ(jms_publish(*message, "T", kTimeout), 1);
  brokers.waitServed({1, 1, 1});
  // The broker the index names comes back; the address last resolved is another's.
  brokers.at(1)->setReply(Reply::Ok10);
  // The publish starts at the current slot, 1, which now answers Ok, so slots 0 and 2 get no new
  // request.
  EXPECT_EQ(jms_publish(*message, "T", kTimeout), 0);
  EXPECT_EQ(jms_current_broker(), 1);
  EXPECT_EQ(brokers.requests(), (std::vector<std::size_t>{1, 2, 1}));
}

}  // namespace
