/*
 * Tests kivData as an ordered collection of tagged entries. Lookups match tags exactly, and
 * storing under a known tag updates the first entry with that tag in place. newEntry appends
 * without looking, and remove keeps the order of the rest. It also checks missing-tag errors,
 * passed-through entry mismatches, copies that own what the source borrowed, the iterator, and the
 * printed and streamed forms of the whole collection.
 */
#include "kivData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PrintCapture.h"
#include "kivException.h"

namespace {

std::vector<std::string> tags(const kivData& data) {
  std::vector<std::string> out;
  // elementAt's result is cast to kivDataEntry to read its tag; the list comes out in storage
  // order.
  for (int i = 0; i < data.size(); ++i) out.push_back(static_cast<kivDataEntry*>(data.elementAt(i))->tag());
  return out;
}

TEST(kivData, StoringAKnownTagUpdatesItsEntryInPlace) {
  kivData data;
  data.insert("a", int32_t{1});
  data.insert("b", 2.0);
  kivDataEntry* first = data.get("a");
  // The entry keeps its position and address even though its type changes from Int to String.
  data.insert("a", "newer");
  EXPECT_EQ(tags(data), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(data.get("a"), first);
  EXPECT_STREQ(data.getString("a"), "newer");
  EXPECT_EQ(data.extractDouble("b"), 2.0);
}

TEST(kivData, TheInterfacesWidthSpellingsSelectTheLongAndCountForms) {
  // longlong and kivCount are the interface's 64-bit and 32-bit spellings; the calls below must
  // select the Long and count forms for them.
  static_assert(sizeof(longlong) == 8 && sizeof(kivCount) == 4, "the widths of every build");
  kivData data;
  data.insert("long", longlong{-5});
  const longlong longs[] = {1, 2, 3};
  data.insert("longs", longs, 3);
  kivCount count = 0;
  const std::unique_ptr<longlong[]> extracted(data.extractLongArray("longs", count));
  EXPECT_EQ(data.get("long")->getValueType(), kivDataEntry::TYPE_LONG);
  EXPECT_EQ(data.extractLong("long"), -5);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(extracted[2], 3);
}

TEST(kivData, TagsAreExactAndCaseSensitive) {
  kivData data;
  data.insert("value", int32_t{1});
  data.insert("Value", int32_t{2});
  data.insert("val", int32_t{3});
  data.insert("", int32_t{4});
  EXPECT_EQ(data.size(), 4);
  EXPECT_EQ(data.extractInt("value"), 1);
  EXPECT_EQ(data.extractInt("Value"), 2);
  EXPECT_EQ(data.extractInt("val"), 3);
  EXPECT_EQ(data.extractInt(""), 4);
  // A null tag finds the entry stored under the empty tag, as the value 4 shows.
  EXPECT_EQ(data.extractInt(nullptr), 4);
  EXPECT_FALSE(data.contains("valu"));
  EXPECT_FALSE(data.contains("values"));
  EXPECT_EQ(data.get("VALUE"), nullptr);
}

TEST(kivData, NewEntryDoesNotLookForItsTag) {
  kivData data;
  kivDataEntry* first = data.newEntry("x");
  first->insert(int32_t{1});
  kivDataEntry* second = data.newEntry("x");
  second->insert(int32_t{2});
  EXPECT_EQ(data.size(), 2);
  EXPECT_EQ(second->getValueType(), kivDataEntry::TYPE_INT);
  // Lookup by tag finds the first "x", so insert updates first; once remove drops that one, the
  // second becomes visible.
  EXPECT_EQ(data.get("x"), first);
  EXPECT_EQ(data.extractInt("x"), 1);
  data.insert("x", int32_t{3});
  EXPECT_EQ(first->extractInt(), 3);
  data.remove("x");
  EXPECT_EQ(data.get("x"), second);
  EXPECT_EQ(data.extractInt("x"), 2);
}

TEST(kivData, MissingTagInAReadIsABadParameter) {
  kivData data;
  data.insert("present", int32_t{1});
  uint32_t s = 0;
  // Every kind of read, scalar or array, getter or extractor, must report a missing tag with the
  // same kivBadParameter message. Removing a missing tag is quietly ignored.
  const std::vector<std::function<void()>> reads = {
      [&] { data.extractInt("x"); },
      [&] { data.extractDouble("x"); },
      [&] { data.getString("x"); },
      [&] { data.getDoubleArray("x", s); },
      [&] { data.extractStringArray("x", s); },
  };
  for (const auto& read : reads) {
    try {
      read();
      ADD_FAILURE() << "no exception";
    } catch (const kivBadParameter& ex) {
      EXPECT_STREQ(ex.getMessage(), "No data entry found for tag: 'x'");
    }
  }
  EXPECT_EQ(data.get("x"), nullptr);
  EXPECT_FALSE(data.contains("x"));
  data.remove("x");
  EXPECT_EQ(data.size(), 1);
}

TEST(kivData, WrongTypeByTagPassesTheEntrysMismatchThrough) {
  kivData data;
  data.insert("value", int32_t{1});
  try {
    data.extractDouble("value");
    FAIL() << "no exception";
  } catch (const kivTypeMismatch& ex) {
    EXPECT_STREQ(ex.getMessage(), "[value] can't extract Int to Double");
  }
  EXPECT_EQ(data.extractInt("value"), 1);
}

TEST(kivData, RemoveKeepsTheOrderOfTheOthers) {
  kivData data;
  for (const char* tag : {"a", "b", "c"}) data.insert(tag, tag);
  data.remove("b");
  EXPECT_EQ(tags(data), (std::vector<std::string>{"a", "c"}));
  data.removeAll();
  EXPECT_TRUE(data.isEmpty());
  data.insert("d", true);
  EXPECT_EQ(tags(data), std::vector<std::string>{"d"});
}

TEST(kivData, RemoveByAnEntrysOwnTag) {
  kivData data;
  data.insert("a", 1.0);
  data.insert("b", 2.0);
  data.remove(data.get("a")->tag());
  EXPECT_EQ(tags(data), std::vector<std::string>{"b"});
}

TEST(kivData, ManyEntriesGrowTheContainer) {
  kivData data;
  for (int32_t i = 0; i < 100; ++i) data.insert(std::to_string(i).c_str(), i);
  ASSERT_EQ(data.size(), 100);
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(data.extractInt(std::to_string(i).c_str()), i);
}

TEST(kivData, CopiesOwnEverythingWhetherTheSourceOwnedOrBorrowed) {
  signed char bytes[] = {1, 2, 3};
  char text[] = "borrowed";
  kivData original;
  original.put("bytes", bytes, 3);
  original.put("text", text);
  original.insert("n", int64_t{5});

  kivData copied(original);
  kivData assigned;
  assigned.insert("old", 1.0f);
  assigned = original;
  // Changing the caller's buffers after copying shows only in the original, which still borrows
  // them.
  bytes[0] = 9;
  text[0] = 'B';

  uint32_t s = 0;
  EXPECT_EQ(original.getByteArray("bytes", s)[0], 9);
  EXPECT_STREQ(original.getString("text"), "Borrowed");
  for (const kivData* copy : {&copied, &assigned}) {
    EXPECT_EQ(tags(*copy), (std::vector<std::string>{"bytes", "text", "n"}));
    EXPECT_EQ(copy->getByteArray("bytes", s)[0], 1);
    EXPECT_STREQ(copy->getString("text"), "borrowed");
    EXPECT_EQ(copy->extractLong("n"), 5);
  }
}

TEST(kivData, SelfAssignmentChangesNothing) {
  kivData data;
  data.insert("a", "x");
  const char* view = data.getString("a");
  kivData& same = data;
  data = same;
  EXPECT_EQ(data.size(), 1);
  // The unchanged pointer shows that self-assignment kept the same string storage.
  EXPECT_EQ(data.getString("a"), view);
}

TEST(kivData, IteratorWalksTheEntriesInOrder) {
  kivData data;
  kivDataIterator empty(data);
  EXPECT_FALSE(empty.hasNext());
  EXPECT_EQ(empty.next(), nullptr);

  for (const char* tag : {"a", "b", "c"}) data.newEntry(tag);
  kivDataIterator it(data);
  std::vector<std::string> walked;
  while (it.hasNext()) walked.push_back(it.next()->tag());
  EXPECT_EQ(walked, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(it.next(), nullptr);

  // An iterator already at the end sees an entry added after it, so hasNext becomes true again.
  data.newEntry("d");
  EXPECT_TRUE(it.hasNext());
  EXPECT_STREQ(it.next()->tag(), "d");
}

TEST(kivData, PrintAndStreamFrameEveryEntry) {
  kivData empty;
  // An empty collection prints a single newline. Otherwise that leading newline comes first and
  // each entry is followed by a blank line.
  EXPECT_EQ(printed([&](FILE* fp) { empty.print(fp, 5); }), "\n");
  std::ostringstream emptyStream;
  emptyStream << empty;
  EXPECT_EQ(emptyStream.str(), "\n");

  const double values[] = {1, 2, 3};
  kivData data;
  data.insert("d", values, 3);
  data.newEntry("n");
  // print passes its limit to every entry, so with a limit of one the three doubles show only 1
  // and "..."; streaming has no limit.
  EXPECT_EQ(printed([&](FILE* fp) { data.print(fp, 1); }),
            "\ntag   : d\ntype  : Double[3]\nvalue : 1\n        ...\n\n"
            "tag   : n\ntype  : null\nvalue : none\n\n");
  std::ostringstream os;
  os << data;
  EXPECT_EQ(os.str(),
            "\ntag   : d\ntype  : Double[3]\nvalue : 1\n        2\n        3\n\n"
            "tag   : n\ntype  : null\nvalue : none\n\n");
}

TEST(kivData, PrintToStandardOutputWritesEveryElementByDefault) {
  std::vector<int32_t> values(40, 7);
  kivData data;
  data.insert("v", values.data(), 40);
  testing::internal::CaptureStdout();
  // print() with no limit writes all 40 elements, print(2) writes two, and asciiDump(2) writes the
  // same text as print(2).
  data.print();
  data.print(2);
  data.asciiDump(2);
  // Flushes the C stdout buffer before the capture ends, so all of the output is collected.
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string all = printed([&](FILE* fp) { data.print(fp, 40); });
  const std::string two = printed([&](FILE* fp) { data.print(fp, 2); });
  EXPECT_EQ(out, all + two + two);
}

}  // namespace
