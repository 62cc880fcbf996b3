/*
 * Google Test cases for Properties, each writing a property file into a TempDir and reading it
 * back. The fixture writes every content under the same name and turns a construction failure into
 * its message, so the fault tests compare complete messages, line numbers included. Further cases
 * cover key order, lookups of missing keys, the storing, removing and rejecting done by
 * setProperty, and copies.
 */
#include "Properties.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "UtilException.h"

namespace Zavo {
namespace Util {
namespace {

// The tails that parseLine and setProperty append to symbol faults, the leading ". " included.
const std::string KEY_SYMBOLS_TEXT = ". Allowed symbols are letters, digits and -_.";
const std::string VALUE_SYMBOLS_TEXT = ". Allowed symbols are letters, digits and -_.:/\\ ";

class PropertiesTest : public ::testing::Test {
 protected:
  std::string file(const std::string& content) { return dir_.write("test.properties", content); }

  // The message of the fault that reading the content throws, or "" when it reads cleanly.
  std::string readFault(const std::string& content) {
    const std::string name = file(content);
    try {
      Properties properties(name);
    } catch (const UtilException& e) {
      return e.what();
    }
    return "";
  }

  TempDir dir_;
};

TEST_F(PropertiesTest, ReadsTrimmedKeysAndValues) {
  // "key==v1", "=k2=v2" and "k3=v3=" all read because splitting at '=' drops empty pieces, and the
  // "\r" of the last line is trimmed away.
  Properties properties(
      file("# comment\n\n  level = INFO  \npath = /var/log/a b.log\nkey==v1\n=k2=v2\nk3=v3=\n"
           "win = C:\\logs\\x\ntime=12:30\r\n"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"level", "INFO"}, {"path", "/var/log/a b.log"}, {"key", "v1"},    {"k2", "v2"},
      {"k3", "v3"},      {"win", "C:\\logs\\x"},       {"time", "12:30"}};
  for (const auto& pair : expected) {
    std::string value;
    EXPECT_TRUE(properties.getProperty(pair.first, value)) << pair.first;
    EXPECT_EQ(pair.second, value) << pair.first;
  }
}

TEST_F(PropertiesTest, EmptyAndCommentOnlyFilesHaveNoProperties) {
  // "#=" is a comment because its first character is '#'.
  for (const std::string content : {"", "# only\n\n#=\n", "\n\n"}) {
    Properties properties(file(content));
    EXPECT_TRUE(properties.getKeys().empty()) << content;
    EXPECT_EQ("", properties.toString()) << content;
  }
}

TEST_F(PropertiesTest, CarriageReturnLineEndsAcceptPropertiesButNotBlankLines) {
  Properties properties(file("a=1\r\nb = 2 \r\n"));
  EXPECT_EQ("a=1\nb=2\n", properties.toString());
  // The blank second line is "\r", not empty, so it is parsed and, having no '=', splits into one
  // piece.
  EXPECT_EQ("Property file " + dir_.path("test.properties") + " contains a malformed property on line 2",
            readFault("a=1\r\n\r\nb=2\r\n"));
}

struct FaultCase {
  std::string line;
  std::string fault;  // the message after "Property file <name>"
};

TEST_F(PropertiesTest, ReportsTheFirstFaultOfALineWithItsNumber) {
  // Two comment lines, an empty line and a good property come first: the faulty line is line 5.
  const std::string head = "# settings\n#\n\nok=1\n";
  // Splitting comes first, so a line without exactly two non-empty pieces is malformed before its
  // key is looked at: "  # note" fails there, while "  #k=v" reaches the key check because '#'
  // marks a comment only in the first column.
  const FaultCase cases[] = {
      {"a=b=c", " contains a malformed property on line 5"},
      {"=", " contains a malformed property on line 5"},
      {"key=", " contains a malformed property on line 5"},
      {"key", " contains a malformed property on line 5"},
      {"    ", " contains a malformed property on line 5"},
      {"  # note", " contains a malformed property on line 5"},
      {" =value", " contains no key on line 5"},
      {" \t= value", " contains no key on line 5"},
      {"  #k=v", " contains a malformed key on line 5" + KEY_SYMBOLS_TEXT},
      {"a b=c", " contains a malformed key on line 5" + KEY_SYMBOLS_TEXT},
      {"a:b=c", " contains a malformed key on line 5" + KEY_SYMBOLS_TEXT},
      {"a b=c,d", " contains a malformed key on line 5" + KEY_SYMBOLS_TEXT},
      {"key= ", " contains no value on line 5"},
      {"k=v # note", " contains a malformed value on line 5" + VALUE_SYMBOLS_TEXT},
      {"k=a\tb", " contains a malformed value on line 5" + VALUE_SYMBOLS_TEXT},
      {"k=a,b", " contains a malformed value on line 5" + VALUE_SYMBOLS_TEXT},
      {"k=caf\xc3\xa9", " contains a malformed value on line 5" + VALUE_SYMBOLS_TEXT},
      {"k=\"v\"", " contains a malformed value on line 5" + VALUE_SYMBOLS_TEXT},
      {"ok=1", " contains a property redefinition on line 5; key = 'ok'"},
      {" ok = 2 ", " contains a property redefinition on line 5; key = 'ok'"},
  };
  for (const FaultCase& c : cases) {
    // The line after the faulty one is faulty too: reading must stop at the first.
    EXPECT_EQ("Property file " + dir_.path("test.properties") + c.fault,
              readFault(head + c.line + "\nbad line\n"))
        << c.line;
  }
}

TEST_F(PropertiesTest, RedefinitionNamesTheLaterLineEvenForEqualValues) {
  const std::string content = "# a\n\nx=1\ny=2\n\n\n\n\nx=1\n";
  EXPECT_EQ("Property file " + dir_.path("test.properties") +
                " contains a property redefinition on line 9; key = 'x'",
            readFault(content));
}

TEST_F(PropertiesTest, MissingFileFailsWithTheNameAsGiven) {
  // The ".." step must appear in the message as written, not resolved.
  const std::string name = (dir_.root() / ".." / dir_.root().filename() / "absent.properties").string();
  try {
    Properties properties(name);
    FAIL() << "no exception";
  } catch (const UtilException& e) {
    // find returning 0 means the message starts with this text; what follows "from " is not
    // checked.
    EXPECT_EQ(0u, std::string(e.what()).find("Unable to open file: " + name + " from ")) << e.what();
  }
}

TEST_F(PropertiesTest, KeysComeInByteOrder) {
  Properties properties(file("alpha=1\nZeta=2\na_b=3\na.b=4\na-b=5\n"));
  // Byte order puts 'Z' (0x5A) before every lower-case letter, and '-' (0x2D), '.' (0x2E) and '_'
  // (0x5F) before 'l', so each key of "a" and a symbol precedes alpha.
  const std::vector<std::string> expected = {"Zeta", "a-b", "a.b", "a_b", "alpha"};
  EXPECT_EQ(expected, properties.getKeys());
  EXPECT_EQ("Zeta=2\na-b=5\na.b=4\na_b=3\nalpha=1\n", properties.toString());
}

TEST_F(PropertiesTest, GetPropertyOfMissingKeyLeavesValueUntouched) {
  Properties properties(file("a=1\n"));
  std::string value = "before";
  // Keys are compared exactly, so "A" does not find "a".
  EXPECT_FALSE(properties.getProperty("A", value));
  EXPECT_EQ("before", value);
}

TEST_F(PropertiesTest, SetPropertyStoresReplacesAndRemoves) {
  Properties properties(file("a=1\nb=2\n"));
  // setProperty keeps the blanks that reading from a file would trim.
  properties.setProperty("a", " padded ");
  properties.setProperty("b", "");
  // Removing a key that is not there is no error.
  properties.setProperty("absent", "");
  // The empty key passes the symbol check, which only rejects characters, and sorts first, hence
  // the leading "=anon".
  properties.setProperty("", "anon");
  EXPECT_EQ("=anon\na= padded \n", properties.toString());
  std::string value;
  EXPECT_FALSE(properties.getProperty("b", value));
}

TEST_F(PropertiesTest, SetPropertyRejectsMalformedTextsAndKeepsTheProperties) {
  Properties properties(file("a=1\n"));
  const struct {
    std::string key, value, message;
  } cases[] = {
      {"a b", "1", "Property name a b is malformed" + KEY_SYMBOLS_TEXT},
      {"a b", "x,y", "Property name a b is malformed" + KEY_SYMBOLS_TEXT},
      {"a", "x,y", "Property value x,y is malformed" + VALUE_SYMBOLS_TEXT},
      {"a", "\xe4", "Property value \xe4 is malformed" + VALUE_SYMBOLS_TEXT},
  };
  // The key is checked before the value, so the second case reports the name even though its value
  // is bad too.
  for (const auto& c : cases) {
    try {
      properties.setProperty(c.key, c.value);
      ADD_FAILURE() << "no exception for " << c.key << "=" << c.value;
    } catch (const UtilException& e) {
      EXPECT_EQ(c.message, e.what());
    }
  }
  // A zero byte is no letter either, though a C-string check would stop before it.
  EXPECT_THROW(properties.setProperty("a", std::string("x\0y", 3)), UtilException);
  EXPECT_THROW(properties.setProperty(std::string("a\0", 2), "1"), UtilException);
  // After every rejection the property read from the file is still the only one.
  EXPECT_EQ("a=1\n", properties.toString());
}

TEST_F(PropertiesTest, CopiesShareNothing) {
  Properties original(file("a=1\n"));
  // The copy holds its own map, so changing it leaves the original's value alone.
  Properties copy(original);
  copy.setProperty("a", "2");
  std::string value;
  ASSERT_TRUE(original.getProperty("a", value));
  EXPECT_EQ("1", value);
}

}  // namespace
}  // namespace Util
}  // namespace Zavo
