/*
 * Exercises the Serializer container through its public calls: append and appendArray copy values,
 * the Ptr variants keep the caller's pointers, getters return views into entries and throw
 * SerializerException for a missing name or a wrong type, and remove or re-append change entry
 * order. Each test builds its own container, sometimes from text, and checks tags, values or
 * serialize output; failureText turns an expected throw into its message so exact texts can be
 * compared.
 */
#include "Serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FailureText.h"

using Zavo::Serializer::EntryType;
using Zavo::Serializer::Serializer;

namespace {

using Tags = std::vector<std::string>;

// Re-appending a name drops the old entry and adds the new one last, so the order becomes b, a and
// the type follows the new value.
TEST(Serializer, AppendingAnExistingNameReplacesItAtTheEnd) {
  Serializer s;
  s.append("a", int32_t{1});
  s.append("b", int32_t{2});
  s.append("a", "new");
  EXPECT_EQ(s.getTags(), (Tags{"b", "a"}));
  EXPECT_STREQ(s.getString("a"), "new");
  EXPECT_EQ(s.getEntryType("a"), Zavo::Serializer::TYPE_STRING);
}

// Each append is given a pointer into the very entry it replaces; the checks show that for
// strings, int arrays and string arrays the value survives the replacement.
TEST(Serializer, AppendingAValueTakenFromTheEntryItReplacesKeepsIt) {
  Serializer s;
  s.append("text", "keep me");
  s.append("text", s.getString("text"));
  EXPECT_STREQ(s.getString("text"), "keep me");

  const int32_t numbers[] = {4, 5, 6};
  s.appendArray("numbers", numbers, 3);
  unsigned int n = 0;
  const int32_t* own = s.getArrayInt("numbers", n);
  s.appendArray("numbers", own, n);
  const int32_t* back = s.getArrayInt("numbers", n);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(back[2], 6);

  const char* words[] = {"x", "y"};
  s.appendArray("words", words, 2);
  const char* const* ownWords = s.getArrayString("words", n);
  s.appendArray("words", ownWords, n);
  EXPECT_STREQ(s.getArrayString("words", n)[1], "y");
}

// The text may hold a name twice and both entries are kept; getInt finds the first, remove deletes
// only that one, and removing an absent name changes nothing.
TEST(Serializer, RemoveTakesTheFirstEntryOfTheNameOnly) {
  Serializer s("2\nx\nint\n1\nx\nint\n2\n");
  EXPECT_EQ(s.getTags(), (Tags{"x", "x"}));
  EXPECT_EQ(s.getInt("x"), 1);
  s.remove("x");
  EXPECT_EQ(s.getInt("x"), 2);
  s.remove("absent");
  EXPECT_EQ(s.getTags(), (Tags{"x"}));
}

TEST(Serializer, GettersCheckNameAndTypeWithoutChangingTheContainer) {
  Serializer s;
  s.append("big", int64_t{7});
  const std::string before = s.serialize();
  EXPECT_EQ(failureText([&] { s.getInt("big"); }), "Type mismatch int. Entry big has type long.");
  EXPECT_EQ(failureText([&] { s.getBool("nothing"); }), "Entry nothing does not exist in the container");
  EXPECT_EQ(failureText([&] { s.getEntryType("nothing"); }), "Entry nothing does not exist in the container");
  // n starts at 99 so the check below shows a failing array getter leaves the count untouched.
  unsigned int n = 99;
  EXPECT_EQ(failureText([&] { s.getArrayLong("big", n); }),
            "Type mismatch long_array. Entry big has type long.");
  EXPECT_EQ(n, 99u);
  EXPECT_EQ(s.serialize(), before);
  EXPECT_EQ(s.getLong("big"), 7);
}

// A 2000-character name makes every failure message longer than 2000 characters, and the exact
// comparisons show it arrives uncut.
TEST(Serializer, FailureTextsLongerThanAFixedBufferArriveWhole) {
  Serializer s;
  const std::string name(2000, 'n');
  s.append(name, int32_t{1});
  EXPECT_EQ(failureText([&] { s.getBool(name + "x"); }),
            "Entry " + name + "x does not exist in the container");
  EXPECT_EQ(failureText([&] { s.getLong(name); }), "Type mismatch long. Entry " + name + " has type int.");
}

// Lengths 31, 32 and 33 and names differing only in case show lookup compares whole names: no
// prefix match, no case folding, and a trailing zero byte makes a different name.
TEST(Serializer, NamesAreExactAndMayBeLong) {
  const std::string name31(31, 'n');
  const std::string name32(32, 'n');
  const std::string longer(300, 'n');
  Serializer s;
  s.append(name31, int32_t{31});
  s.append(name32, int32_t{32});
  s.append(longer, int32_t{300});
  s.append("Key", int32_t{1});
  s.append("key", int32_t{2});
  EXPECT_EQ(s.getTags(), (Tags{name31, name32, longer, "Key", "key"}));
  EXPECT_EQ(s.getInt(name31), 31);
  EXPECT_EQ(s.getInt(name32), 32);
  EXPECT_EQ(s.getInt(longer), 300);
  EXPECT_EQ(s.getInt("Key"), 1);
  EXPECT_FALSE(s.exists(std::string(33, 'n')));
  EXPECT_FALSE(s.exists(std::string("key\0", 4)));
}

// Each append is refused in both its copying and borrowing form; the final text shows only "kept"
// was stored.
TEST(Serializer, NamesTheTextCannotCarryAreRefused) {
  Serializer s;
  s.append("kept", int32_t{1});
  for (const std::string& bad :
       {std::string("two\nlines"), std::string("zero\0byte", 9), std::string(40, '\n')}) {
    EXPECT_NE(failureText([&] { s.append(bad, "value"); }), "no failure");
    const int32_t element = 1;
    EXPECT_NE(failureText([&] { s.appendArrayPtr(bad, &element, 1); }), "no failure");
  }
  EXPECT_EQ(s.serialize(), "1\nkept\nint\n1\n");
}

TEST(Serializer, BorrowedValuesAreTheCallersOwn) {
  char text[] = "borrowed";
  int32_t numbers[] = {1, 2, 3};
  const char* words[] = {"p", "q"};
  {
    Serializer s;
    s.appendStringPtr("text", text);
    s.appendArrayPtr("numbers", numbers, 3);
    s.appendArrayPtr("words", words, 2);
    unsigned int n = 0;
    // The getters hand back the very addresses passed in, so the caller's storage must outlive the
    // container.
    EXPECT_EQ(s.getString("text"), text);
    EXPECT_EQ(s.getArrayInt("numbers", n), numbers);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(s.getArrayString("words", n), words);
  }
  // Destroying the container freed none of them (the sanitizer would report it).
  EXPECT_STREQ(text, "borrowed");
  EXPECT_EQ(numbers[2], 3);
  EXPECT_STREQ(words[1], "q");
}

TEST(Serializer, CopiedValuesDoNotFollowTheCaller) {
  char text[] = "copy";
  int32_t numbers[] = {1, 2};
  const char* words[] = {text};
  Serializer s;
  s.append("text", text);
  s.appendArray("numbers", numbers, 2);
  s.appendArray("words", words, 1);
  text[0] = 'X';
  numbers[0] = 9;
  unsigned int n = 0;
  EXPECT_STREQ(s.getString("text"), "copy");
  EXPECT_EQ(s.getArrayInt("numbers", n)[0], 1);
  EXPECT_STREQ(s.getArrayString("words", n)[0], "copy");
}

// The view from getString keeps its text and its address through 100 appends, a remove and a
// replacement of other entries.
TEST(Serializer, ViewsStayValidWhileTheirEntryLives) {
  Serializer s;
  s.append("text", "stay");
  const char* view = s.getString("text");
  for (int i = 0; i < 100; ++i) s.append("n" + std::to_string(i), int32_t{i});
  s.remove("n0");
  s.append("n1", "replaced");
  EXPECT_STREQ(view, "stay");
  EXPECT_EQ(view, s.getString("text"));
}

TEST(Serializer, EmptyArraysGiveACountOfZero) {
  Serializer s;
  // A null pointer with a count of zero is accepted; n starts at 7 below so the getters are seen
  // to write zero.
  s.appendArray<int16_t>("shorts", nullptr, 0);
  s.appendArray<const char*>("words", nullptr, 0);
  unsigned int n = 7;
  s.getArrayShort("shorts", n);
  EXPECT_EQ(n, 0u);
  n = 7;
  s.getArrayString("words", n);
  EXPECT_EQ(n, 0u);
}

TEST(Serializer, ValueTextIsMadeOnceEvenForBorrowedElements) {
  int32_t numbers[] = {1, 2};
  Serializer s;
  s.appendArrayPtr("numbers", numbers, 2);
  const std::string first = s.serialize();
  numbers[0] = 5;
  // The text still shows 1 after the borrowed element became 5, so serialize does not rebuild it
  // from the caller's array.
  EXPECT_EQ(s.serialize(), first);
  EXPECT_EQ(first, "1\nnumbers\nint_array\n2\n1\n2\n");
}

}  // namespace
