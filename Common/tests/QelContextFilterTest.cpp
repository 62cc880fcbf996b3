/*
 * Checks qelContextFilt, whose init parses text of the form Type/tag=type,value,... into a filter
 * type and typed tags. Each result is compared in two views: the text from dump, and the kivData
 * returned by kiv(), flattened here to "tag TypeName: values". Errors arrive as a thrown
 * CharString, and a later init builds on an earlier one.
 */
#include "QelContextFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ValueText.h"

namespace {

// Every entry of the filter's kivData as "tag type: values".
std::vector<std::string> kivOf(const qelContextFilt& filter) {
  // The unique_ptr deletes the kivData that kiv() returns once the entries are read.
  std::unique_ptr<kivData> data(filter.kiv());
  std::vector<std::string> out;
  kivDataIterator it(*data);
  while (const kivDataEntry* entry = it.next()) {
    out.push_back(std::string(entry->tag()) + " " + kivDataEntry::getTypeName(entry->getValueType()) + ": " +
                  ValueText::of(*entry));
  }
  return out;
}

std::string dumpOf(const qelContextFilt& filter) {
  // Starting from other text shows that dump replaces the buffer's content instead of appending to
  // it.
  CharString out("old text");
  filter.dump(out);
  return out.c_str();
}

TEST(QelContextFilt, ParsesDefinitions) {
  struct Case {
    const char* definition;
    const char* dump;
    std::vector<std::string> kiv;
  };
  // One value gives a scalar and several give an array (Int against Int[]); "long" maps to Int and
  // "longlong" to Long. A segment without = is skipped, and a backslash keeps the next comma,
  // slash or = literal. Blanks around values are dropped, and \65, \0x41 and A are the same byte.
  // A repeated tag appears twice in dump, but kiv keeps only its last value.
  const Case cases[] = {
      {"XY", "Context Filter: XY\n", {}},
      {"T/a=long,1,0x10,-3", "Context Filter: T\n\ta: 1, 16, -3\n", {"a Int[]: 1, 16, -3"}},
      {"T/a=long,7", "Context Filter: T\n\ta: 7\n", {"a Int: 7"}},
      {"T/junk/b=string,x", "Context Filter: T\n\tb: x\n", {"b String: x"}},
      {"T/s=string,a\\,b", "Context Filter: T\n\ts: a,b\n", {"s String: a,b"}},
      {"T/s=string, a , b ", "Context Filter: T\n\ts: a, b\n", {"s String[]: a, b"}},
      {"T/c=byte,\\65,\\0x41,A", "Context Filter: T\n\tc: 0x41, 0x41, 0x41\n", {"c Byte[]: 65, 65, 65"}},
      {"T/a=long,1,2/b=boolean,0",
       "Context Filter: T\n\ta: 1, 2\n\tb: FALSE\n",
       {"a Int[]: 1, 2", "b Boolean: 0"}},
      {"T/a=long,1/a=long,2", "Context Filter: T\n\ta: 1\n\ta: 2\n", {"a Int: 2"}},
      {"Ctx/selector=string,ALL/threshold=double,0.5,1.5",
       "Context Filter: Ctx\n\tselector: ALL\n\tthreshold: 0.50000000000000000000, 1.50000000000000000000\n",
       {"selector String: ALL", "threshold Double[]: 0.5, 1.5"}},
      {"T/l=longlong,-9223372036854775808/s=short,0x1F/f=float,0.25",
       "Context Filter: T\n\tl: -9223372036854775808\n\ts: 31\n\tf: 0.250000000000\n",
       {"l Long: -9223372036854775808", "s Short: 31", "f Float: 0.25"}},
      {"T\\/U/k\\=v=string,x", "Context Filter: T/U\n\tk=v: x\n", {"k=v String: x"}},
      {"T/=long,1", "Context Filter: T\n\t: 1\n", {" Int: 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    qelContextFilt filter;
    filter.init(c.definition);
    EXPECT_EQ(dumpOf(filter), c.dump);
    EXPECT_EQ(kivOf(filter), c.kiv);
  }
}

TEST(QelContextFilt, RefusesBadDefinitions) {
  struct Case {
    const char* definition;
    const char* error;
    const char* type;
  };
  // Type names match case-sensitively. A tag without a value, or with only an empty one after the
  // comma, counts as a dummy tag, while an empty value between two others is a data format error.
  const Case cases[] = {
      {"X", "wrong definition format", nullptr},
      {"", "wrong definition format", nullptr},
      {"T/a=long", "dummy tag in the filter body", "T"},
      {"T/a=long,", "dummy tag in the filter body", "T"},
      {"T/a=int,1", "wrong data format", "T"},
      {"T/a=Long,1", "wrong data format", "T"},
      {"T/a=long,x", "wrong data format", "T"},
      {"T/a=double,1,,2", "wrong data format", "T"},
      {"T/a=boolean,yes", "wrong data format", "T"},
      {"T/b=string,x/a=long,x", "wrong data format", "T"},
      {"T/b=string,x/a=short", "dummy tag in the filter body", "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    qelContextFilt filter;
    try {
      filter.init(c.definition);
      ADD_FAILURE() << "no error";
    } catch (const CharString& error) {
      EXPECT_STREQ(error.c_str(), c.error);
    }
    // Text without a body leaves type() null. Once the body is reached, the type is kept even
    // though the error drops every tag, including those parsed before it.
    if (c.type == nullptr) {
      EXPECT_EQ(filter.type(), nullptr);
    } else {
      EXPECT_STREQ(filter.type(), c.type);
    }
    // No tag survives an error.
    EXPECT_EQ(dumpOf(filter), std::string("Context Filter: ") + (c.type ? c.type : "") + "\n");
    EXPECT_TRUE(kivOf(filter).empty());
  }
}

TEST(QelContextFilt, ShortDefinitionLeavesAnEarlierOneAlone) {
  qelContextFilt filter;
  filter.init("T/a=long,1");
  // A definition refused as a whole does not reset the filter.
  EXPECT_THROW(filter.init("X"), CharString);
  EXPECT_STREQ(filter.type(), "T");
  EXPECT_EQ(kivOf(filter), std::vector<std::string>{"a Int: 1"});
}

TEST(QelContextFilt, LaterDefinitionRenamesAndAddsTags) {
  qelContextFilt filter;
  filter.init("T/a=long,1");
  // The new type replaces the old one, while the earlier tags stay and the new tags follow them.
  filter.init("U/b=long,2");
  EXPECT_STREQ(filter.type(), "U");
  EXPECT_EQ(kivOf(filter), (std::vector<std::string>{"a Int: 1", "b Int: 2"}));
}

}  // namespace
