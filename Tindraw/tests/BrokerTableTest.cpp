/*
 * Tests the broker list: splitting "host:port" entries into the fixed table, the string hash, and
 * parsing. Parsing picks the first broker from the host name's hash, takes the list from the
 * environment, the argument or the built-in list in that order, and moves on when a broker cannot
 * be resolved. Each jms_parse_servers call replaces the whole table, sets the current slot and
 * records 108 or 109 on failures.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "TindrawFixture.h"
#include "jms_client.h"
#include "jms_errors.h"
#include "tindraw_config.h"

namespace {

using Slots = std::vector<std::pair<std::string, int32_t>>;

Slots filled(const jms_broker_table& table) {
  Slots slots;
  for (const jms_broker& broker : table) {
    // An empty host marks an unused slot, so only the used slots are listed, with their ports.
    if (!broker.host.empty()) slots.emplace_back(broker.host, broker.port);
  }
  return slots;
}

std::string manyEntries(int count) {
  std::string list;
  for (int i = 0; i < count; ++i)
    list += (i ? "," : "") + std::string("b") + std::to_string(i) + ":" + std::to_string(i);
  return list;
}

struct SplitCase {
  std::string list;
  Slots expected;
};

TEST(BrokerList, SplitsEntriesIntoSlots) {
  Slots sixteen;
  for (int i = 0; i < kBrokerSlots; ++i) sixteen.emplace_back("b" + std::to_string(i), i);
  const std::vector<SplitCase> cases = {
      {"http://a:8080,b", {{"a", 8080}, {"b", 80}}},
      {"a:0x50", {{"a", 80}}},
      {"a:010", {{"a", 8}}},
      {"a:", {{"a", 0}}},
      {"a:junk", {{"a", 0}}},
      {"a:99999999999", {{"a", -1}}},
      {"a,,b,", {{"a", 80}, {"b", 80}}},
      {",http://,:80", {}},
      {"", {}},
      {manyEntries(20), sixteen},
  };
  for (const SplitCase& c : cases) {
    jms_broker_table table;
    // Slot 15 is filled beforehand, so every case also shows that the split clears slots it does
    // not fill.
    table[15] = {"stale", 1};
    EXPECT_EQ(jms_split_servers(c.list.c_str(), table), static_cast<int>(c.expected.size())) << c.list;
    EXPECT_EQ(filled(table), c.expected) << c.list;
  }
}

TEST(BrokerList, HashIsTheElfSymbolHash) {
  const std::vector<std::pair<std::string, uint32_t>> vectors = {
      {"", 0},
      {"a", 0x61},
      {"ab", 0x672},
      {"printf", 0x077905a6},
      {"exit", 0x0006cf04},
      {"abcdefghijklmnopqrstuvwxyz", 0x08d1e00a},
      {"\xe9t\xe9", 0xf129},
      {std::string(8, '\xff'), 0x10ef},
  };
  for (const auto& [text, hash] : vectors) EXPECT_EQ(jms_hash_string(text.c_str()), hash) << text;
}

class BrokerTable : public tindraw_test::TindrawTest {};

TEST_F(BrokerTable, FirstBrokerComesFromTheHostNameHash) {
  const std::string list = "127.0.0.1:1001,127.0.0.1:1002,127.0.0.1:1003";
  for (int slot = 0; slot < 3; ++slot) {
    // The domain part is added to show that only the name before the first dot decides the slot.
    tindraw_test::useHostname(tindraw_test::hostnameForSlot(slot, 3) + ".domain.example");
    ASSERT_EQ(jms_parse_servers(list.c_str()), 0);
    EXPECT_EQ(jms_current_broker(), slot);
  }
}

TEST_F(BrokerTable, UnreadableHostNameRecords108AndStartsAtSlotZero) {
  // An empty name stands for a host name that cannot be read.
  tindraw_test::useHostname("");
  ASSERT_EQ(jms_parse_servers("127.0.0.1:1001,127.0.0.1:1002,127.0.0.1:1003"), 0);
  EXPECT_EQ(jms_current_broker(), 0);
  EXPECT_STREQ(jms_codes(), "108");
}

TEST_F(BrokerTable, EveryParseReplacesTheWholeTable) {
  ASSERT_EQ(jms_parse_servers("127.0.0.1:1,127.0.0.2:2,127.0.0.3:3"), 0);
  // The second list has one entry, so the earlier three are gone and the current slot falls back
  // to 0.
  ASSERT_EQ(jms_parse_servers("127.0.0.9:9"), 0);
  EXPECT_EQ(filled(jms_brokers()), (Slots{{"127.0.0.9", 9}}));
  EXPECT_EQ(jms_broker_count(), 1);
  EXPECT_EQ(jms_current_broker(), 0);
}

struct SourceCase {
  const char* name;
  std::optional<std::string> environment;
  const char* argument;
  Slots expected;
};

TEST_F(BrokerTable, ListComesFromTheEnvironmentThenTheArgumentThenTheBuiltInList) {
  const Slots builtIn = {{TINDRAW_DEFAULT_BROKER_HOST, 2580}};
  const std::vector<SourceCase> cases = {
      {"environment wins", "127.0.0.5:5", "127.0.0.6:6", {{"127.0.0.5", 5}}},
      {"placeholder value counts as unset", "JMS_SERVERS=", "127.0.0.6:6", {{"127.0.0.6", 6}}},
      {"argument", std::nullopt, "127.0.0.6:6", {{"127.0.0.6", 6}}},
      {"no list at all", std::nullopt, nullptr, builtIn},
      {"a list without entries", std::nullopt, ",,", builtIn},
  };
  for (const SourceCase& c : cases) {
    // nullopt unsets the variable. A value of "JMS_SERVERS=" counts as unset, and ",," falls back
    // to the built-in broker on port 2580. The getenv check below shows that parsing leaves the
    // environment unchanged.
    environment.set("JMS_SERVERS", c.environment);
    EXPECT_EQ(jms_parse_servers(c.argument), 0) << c.name;
    EXPECT_EQ(filled(jms_brokers()), c.expected) << c.name;
    if (c.environment) {
      EXPECT_STREQ(std::getenv("JMS_SERVERS"), c.environment->c_str()) << c.name;
    }
  }
}

TEST_F(BrokerTable, UnresolvableFirstBrokerHandsOverToTheNext) {
  tindraw_test::useHostname(tindraw_test::hostnameForSlot(0, 3));
  // Slot 0 fails to resolve (109), slot 1 fails its port check at 70000 (109), and slot 2
  // resolves, so it becomes current. In the second list both entries fail, so the parse returns 1.
  EXPECT_EQ(jms_parse_servers("no-such-host.invalid:1,127.0.0.1:70000,127.0.0.1:2"), 0);
  EXPECT_EQ(jms_current_broker(), 2);
  EXPECT_STREQ(jms_codes(), "109109");
  jms_clear_codes();
  EXPECT_EQ(jms_parse_servers("127.0.0.1:70000,127.0.0.1:-1"), 1);
  EXPECT_STREQ(jms_codes(), "109109");
}

}  // namespace
