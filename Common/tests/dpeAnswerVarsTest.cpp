// Readers and builders between platform values and holders, and the element
// type table.
#include <cmath>
#include <memory>

#include "BitVar.hxx"
#include "CharVar.hxx"
#include "UIntegerVar.hxx"
#include "dpeAnswerFixture.h"

namespace {

// Wraps what setVar builds from the holder in a unique_ptr, so each test owns and frees the built
// Variable.
std::unique_ptr<Variable> built(const dpe_vars& holder) {
  return std::unique_ptr<Variable>(dpeAnswer::setVar(&holder));
}

TEST(DpeAnswerVars, ElementTypesMapToHolderCodes) {
  // Each pair is an element type and its holder code. -1 marks types with no holder, including the
  // out-of-range -1 and DPELEMENT_COUNT.
  const std::vector<std::pair<int, int>> cases = {
      {DPELEMENT_INT, 3},     {DPELEMENT_DYNTEXT, 17}, {DPELEMENT_32BIT, -1}, {DPELEMENT_TIME, 9},
      {DPELEMENT_BITARRAY, 2}, {DPELEMENT_NOELEMENT, -1}, {DPELEMENT_DYN64BIT, -1},
      {DPELEMENT_COUNT, -1},  {-1, -1},
  };
  for (const auto& [type, code] : cases) EXPECT_EQ(dpeAnswer::dpeMapType(type), code) << type;
}

TEST(DpeAnswerVars, TimeConversions) {
  dpe_vars nanoSide(12, nullptr, 0, false);
  const TimeVar oneAndAHalf(1, 500000000);
  dpeAnswer::getVar(&nanoSide, &oneAndAHalf);
  // 1 s plus 500000000 ns reads as 1500, so type 12 stores milliseconds in its 64-bit slot.
  EXPECT_EQ(nanoSide.pTimeLLong[0], 1500);
  EXPECT_EQ(*built(nanoSide), oneAndAHalf);

  int64_t minusOneMs = -1;
  // -1 ms builds as -1 s plus 999000000 ns: the sub-second part stays non-negative by borrowing a
  // whole second.
  EXPECT_EQ(*built(dpe_vars(11, &minusOneMs, 0, true)), TimeVar(-1, 999000000));
  dpe_vars millis(11, nullptr, 0, false);
  const TimeVar justBefore(-1, 999000000);
  dpeAnswer::getVar(&millis, &justBefore);
  // The reverse direction turns -1 s plus 999000000 ns back into exactly -1 ms.
  EXPECT_EQ(millis.pTimeLLong[0], -1);

  double fractional = 1500.9;
  // 1500.9 in a type-13 holder builds the same 1.5 s as 1500, so the part below a millisecond is
  // cut off rather than rounded up.
  EXPECT_EQ(*built(dpe_vars(13, &fractional, 0, true)), oneAndAHalf);
  double notANumber = std::nan("");
  // NaN counts as no value, so the builder throws, naming the holder type.
  EXPECT_EQ(failureOf([&] { built(dpe_vars(13, &notANumber, 0, true)); }),
            "dpeAnswer - no value to send from holder type 13");
}

TEST(DpeAnswerVars, TextListIntoAnEmptyHolderGivesOwnCopies) {
  DynVar texts(TEXT_VAR);
  texts.append(TextVar("one"));
  texts.append(TextVar(""));
  texts.append(TextVar("three"));
  dpe_vars holder(17, nullptr, 0, false);
  // Reading into an empty type-17 holder allocates one slot per item. An empty text still gets a
  // non-null "" slot.
  dpeAnswer::getVar(&holder, &texts);
  ASSERT_EQ(holder.size, 3);
  EXPECT_STREQ(holder.pText[0], "one");
  ASSERT_NE(holder.pText[1], nullptr);
  EXPECT_STREQ(holder.pText[1], "");
  // A different pointer from the source's text shows that the holder keeps its own copies.
  EXPECT_NE(holder.pText[2], static_cast<const TextVar*>(texts.getAt(2))->getValue());
  EXPECT_EQ(*built(holder), texts);
}

TEST(DpeAnswerVars, ScalarsRoundTrip) {
  bool bit = true;
  int32_t integer = -5;
  uint32_t unsignedInteger = 4000000000u;
  double real = 0.25;
  char byte = 'x';
  char* textPointer = const_cast<char*>("text");
  struct Case {
    int type;
    void* value;
    std::shared_ptr<Variable> expected;
  };
  const std::vector<Case> cases = {
      {1, &bit, std::make_shared<BitVar>(true)},
      {3, &integer, std::make_shared<IntegerVar>(-5)},
      {5, &unsignedInteger, std::make_shared<UIntegerVar>(4000000000u)},
      {7, &real, std::make_shared<FloatVar>(0.25)},
      {14, &byte, std::make_shared<CharVar>('x')},
      {16, &textPointer, std::make_shared<TextVar>("text")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Size 0 over one value of the caller's, as the typed requests build them.
    const auto value = built(dpe_vars(c.type, c.value, 0, true));
    EXPECT_EQ(*value, *c.expected);
    // The read-back goes into an empty holder, which ends up with size 1 even though the
    // built-from holder had size 0.
    dpe_vars back(c.type, nullptr, 0, false);
    dpeAnswer::getVar(&back, value.get());
    ASSERT_EQ(back.size, 1);
    EXPECT_EQ(*built(back), *c.expected);
  }
}

TEST(DpeAnswerVars, ListsRoundTrip) {
  DynVar ints(INTEGER_VAR);
  ints.append(IntegerVar(3));
  ints.append(IntegerVar(-4));
  DynVar bits(BIT_VAR);
  bits.append(BitVar(true));
  bits.append(BitVar(false));
  DynVar empty(FLOAT_VAR);
  // Codes 4, 2 and 8 are list holders. The empty float list reads as size 0 and builds back an
  // equal empty list.
  const std::vector<std::pair<int, const DynVar*>> cases = {{4, &ints}, {2, &bits}, {8, &empty}};
  for (const auto& [code, list] : cases) {
    SCOPED_TRACE(code);
    dpe_vars holder(code, nullptr, 0, false);
    dpeAnswer::getVar(&holder, list);
    EXPECT_EQ(holder.size, static_cast<int>(list->getNumberOfItems()));
    EXPECT_EQ(*built(holder), *list);
  }
}

TEST(DpeAnswerVars, ReaderRefusesWhatItCannotHold) {
  int32_t kept[2] = {0, 0};
  DynVar two(INTEGER_VAR);
  two.append(IntegerVar(1));
  two.append(IntegerVar(2));
  const TextVar words("words");
  struct Case {
    dpe_vars holder;
    const Variable* value;
  };
  // Each case fails to fit: caller storage of size 0 or 1 for two items, text into an integer
  // holder, a null value, a list into text holder 17, and text into holder 18.
  Case cases[] = {
      {dpe_vars(4, &kept[0], 0, true), &two},
      {dpe_vars(4, &kept[0], 1, true), &two},
      {dpe_vars(3, nullptr, 0, false), &words},
      {dpe_vars(3, nullptr, 0, false), nullptr},
      {dpe_vars(17, nullptr, 0, false), &two},
      {dpe_vars(18, nullptr, 0, false), &words},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.holder.type);
    EXPECT_EQ(failureOf([&] { dpeAnswer::getVar(&c.holder, c.value); }),
              "dpeAnswer - value does not fit holder type " + std::to_string(c.holder.type));
  }
  // A refused read leaves the caller's second slot untouched.
  EXPECT_EQ(kept[1], 0);
  // With size 2 the same list fits and fills both slots.
  dpe_vars kept2(4, &kept[0], 2, true);
  dpeAnswer::getVar(&kept2, &two);
  EXPECT_EQ(kept[1], 2);
}

TEST(DpeAnswerVars, BuilderOfAnEmptyHolderHasNothingToSend) {
  // An empty scalar holder throws, while type 10 builds null without throwing, and an empty list
  // holder builds an empty list.
  EXPECT_EQ(failureOf([] { built(dpe_vars(3, nullptr, 0, false)); }),
            "dpeAnswer - no value to send from holder type 3");
  EXPECT_EQ(built(dpe_vars(10, nullptr, 0, false)), nullptr);
  EXPECT_EQ(*built(dpe_vars(4, nullptr, 0, false)), DynVar(INTEGER_VAR));
}

}  // namespace
