/*
 * Table test of Util's conversions to text: hex of bytes, percent encoding, little-endian 32-bit
 * reads, operation names, dotted addresses and role lists. Each case is a closure returning a
 * string, compared with its expected text and reported by its name.
 */
#include "Util.h"

#include <gtest/gtest.h>

#include <functional>

namespace RBAC {
namespace {

// Casts each int to signed char, so 192 is stored as -64 and 0xFF as -1.
ByteVector bytes(std::initializer_list<int> values) {
  ByteVector result;
  for (int value : values) result.push_back(static_cast<signed char>(value));
  return result;
}

struct UtilCase {
  const char* name;
  std::function<std::string()> call;
  std::string expected;
};

TEST(UtilTest, ConversionsGiveTheirTexts) {
  // Read little-endian: C0 FF FF FF is 0xFFFFFFC0, which is -64 as a signed 32-bit value; 01 02 03
  // 04 is 0x04030201 = 67305985.
  const signed char negative64[] = {static_cast<signed char>(0xC0), -1, -1, -1};
  const signed char positive[] = {0x01, 0x02, 0x03, 0x04};
  // encodePercent escapes every byte, letters too, in lowercase hex. toString gives an empty text
  // for 0 and 4. ipToString joins any number of bytes as unsigned values, and rolesToString keeps
  // the separator even around an empty role.
  const UtilCase cases[] = {
      {"charToHex of 0xAB", [] { return Util::charToHex(static_cast<signed char>(0xAB)); }, "ab"},
      {"charToHex of 0x05", [] { return Util::charToHex(0x05); }, "05"},
      {"charToHex of 0xFF", [] { return Util::charToHex(-1); }, "ff"},
      {"convertToHex",
       [] {
         return Util::convertToHex(bytes({0x00, 0x7F, 0x80, 0xFF}));
       },
       "007f80ff"},
      {"convertToHex empty", [] { return Util::convertToHex(ByteVector()); }, ""},
      {"encodePercent abc", [] { return Util::encodePercent("abc"); }, "%61%62%63"},
      {"encodePercent empty", [] { return Util::encodePercent(""); }, ""},
      {"encodePercent high bytes", [] { return Util::encodePercent("\xE9 &"); }, "%e9%20%26"},
      {"getLong -64", [&] { return std::to_string(Util::getLong(negative64)); }, "-64"},
      {"getLong little-endian", [&] { return std::to_string(Util::getLong(positive)); }, "67305985"},
      {"toString GET", [] { return Util::toString(OT_GET); }, "GET"},
      {"toString SET", [] { return Util::toString(OT_SET); }, "SET"},
      {"toString MONITOR", [] { return Util::toString(OT_MONITOR_ON); }, "MONITOR"},
      {"toString 0", [] { return Util::toString(static_cast<OperationType>(0)); }, ""},
      {"toString 4", [] { return Util::toString(static_cast<OperationType>(4)); }, ""},
      {"ipToString",
       [] {
         return Util::ipToString(bytes({192, 168, 0, 1}));
       },
       "192.168.0.1"},
      {"ipToString 255",
       [] {
         return Util::ipToString(bytes({255, 255, 255, 255}));
       },
       "255.255.255.255"},
      {"ipToString short",
       [] {
         return Util::ipToString(bytes({10, 1}));
       },
       "10.1"},
      {"ipToString empty", [] { return Util::ipToString(ByteVector()); }, ""},
      {"ipToString long",
       [] {
         return Util::ipToString(bytes({1, 2, 3, 4, 200}));
       },
       "1.2.3.4.200"},
      {"rolesToString",
       [] {
         return Util::rolesToString({"A", "B", "C"});
       },
       "A, B, C"},
      {"rolesToString one", [] { return Util::rolesToString({"A"}); }, "A"},
      {"rolesToString empty", [] { return Util::rolesToString({}); }, ""},
      {"rolesToString empty role",
       [] {
         return Util::rolesToString({"", "B"});
       },
       ", B"},
  };
  // All cases share one test, so the name is printed with each failure.
  for (const UtilCase& c : cases) EXPECT_EQ(c.expected, c.call()) << c.name;
}

}  // namespace
}  // namespace RBAC
