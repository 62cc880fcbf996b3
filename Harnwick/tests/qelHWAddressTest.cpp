/*
 * Checks the address parser, the split of a transformation number into a value type and a kind,
 * and the text that describes an element id. render flattens the parsed fields into one
 * pipe-separated line, so each grammar case is compared as a single string and a refusal reads as
 * "refused".
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "DpIdentifier.hxx"
#include "qelHWAddress.h"

namespace {

std::string optional(const std::optional<std::string>& field) {
  // An absent optional field is shown as "-".
  return field ? *field : "-";
}

// "device|property|acquisition|context|cycle|onChange|rbac|tag|[qualifiers]|[argument:name ...]".
std::string render(const std::optional<HWAddressFields>& fields) {
  if (!fields) return "refused";
  std::string text = fields->device + "|" + fields->property + "|" + optional(fields->acquisition) + "|" +
                     optional(fields->context) + "|" + optional(fields->cycle) + "|" +
                     (fields->onChange ? "1" : "0") + "|" + (fields->rbac ? "1" : "0") + "|" + fields->tagKey + "|[";
  for (size_t i = 0; i < fields->qualifiers.size(); ++i) text += (i > 0 ? "," : "") + fields->qualifiers[i];
  text += "]|[";
  for (size_t i = 0; i < fields->conversions.size(); ++i) {
    // A conversion without a name renders as "arg:-". This covers both "/arg" and "/arg:".
    text += (i > 0 ? " " : "") + fields->conversions[i].argument + ":" + optional(fields->conversions[i].name);
  }
  return text + "]";
}

// From the cases: whitespace around parts is trimmed, and "\$" in the device is unescaped while
// "\:" in the tag stays as written. Lowercase "onchange" does not set onChange, an empty fourth
// part is accepted, and any further part or an empty device-side part is refused.
TEST(qelHWAddress, Grammar) {
  const struct {
    const char* text;
    const char* fields;
  } cases[] = {
      {"D$P$tg", "D|P|-|-|-|0|0|tg|[]|[]"},
      {"D$P:A:ctx:C:onChange:rbac$tg:q1:q2/arg:conv", "D|P|A|ctx|C|1|1|tg:q1:q2|[q1,q2]|[arg:conv]"},
      {"D$P$tg/arg", "D|P|-|-|-|0|0|tg|[]|[arg:-]"},
      {"D$P$tg/arg:", "D|P|-|-|-|0|0|tg|[]|[arg:-]"},
      {"D$P:::::rbac$tg", "D|P|-|-|-|0|1|tg|[]|[]"},
      {"D$P::::onchange$tg", "D|P|-|-|-|0|0|tg|[]|[]"},
      {"D$P:a/b:::x:y:z$tg", "D|P|a/b|-|-|0|0|tg|[]|[]"},
      {"D$P:default:sel/ctx$tg", "D|P|default|sel/ctx|-|0|0|tg|[]|[]"},
      {"D$P:$tg", "D|P|-|-|-|0|0|tg|[]|[]"},
      {"D$P$t$", "D|P|-|-|-|0|0|t|[]|[]"},
      {"$P$t", "|P|-|-|-|0|0|t|[]|[]"},
      {"D\\$X$P$t", "D$X|P|-|-|-|0|0|t|[]|[]"},
      {"D$P$a\\:b", "D|P|-|-|-|0|0|a\\:b|[]|[]"},
      {"D$P$a\\/b", "D|P|-|-|-|0|0|a/b|[]|[]"},
      {"D$P$t//x:c", "D|P|-|-|-|0|0|t|[]|[:- x:c]"},
      {"D$P$tg::q", "D|P|-|-|-|0|0|tg::q|[,q]|[]"},
      {" D $ P : A $ t : q \r\n", "D|P|A|-|-|0|0|t : q|[q]|[]"},
      // A backslash left at the end of a part by its trimming is dropped by the part's own split.
      {"D$P\\ $t", "D|P|-|-|-|0|0|t|[]|[]"},
      {"D$P$t\\ ", "D|P|-|-|-|0|0|t|[]|[]"},
      {"D$P", "refused"},
      {"D$P$ ", "refused"},
      {"D$$t", "refused"},
      {"D$P$t$X", "refused"},
      {"D$P$t$$", "refused"},
      {"", "refused"},
      {"x", "refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(parseHWAddress(c.text)), c.fields) << c.text;
}

// Numbers 1 to 2000 are async with kivType one less (1002 → 1001). Above 2000, and at zero or
// below, they are sync with kivType minus 1001 (2002 → 1001, -5 → -1006). INT32_MIN expects the
// two's-complement wrap of that subtraction, INT32_MAX - 1000.
TEST(qelHWAddress, TransformationTypeSelectsTypeAndKind) {
  const struct {
    int32_t transformation;
    int32_t kivType;
    bool async;
  } cases[] = {
      {1, 0, true},          {1002, 1001, true},     {1009, 1008, true}, {1010, 1009, true},
      {2000, 1999, true},    {2001, 1000, false},    {2002, 1001, false}, {2009, 1008, false},
      {2010, 1009, false},   {0, -1001, false},      {-5, -1006, false},
      {INT32_MIN, INT32_MAX - 1000, false},
  };
  for (const auto& c : cases) {
    const HWTransType split = splitTransType(c.transformation);
    EXPECT_EQ(split.kivType, c.kivType) << c.transformation;
    EXPECT_EQ(split.async, c.async) << c.transformation;
  }
}

TEST(qelHWAddress, ElementDescription) {
  DpIdentifier id;
  id.setSystem(1);
  id.setDpType(7);
  id.setDp(3);
  id.setEl(-2);
  // A negative element number is printed with its sign.
  EXPECT_EQ(std::string(dpInfoText(id).c_str()), "Sys=1 Typ=7 Dp=3 El=-2");
}

}  // namespace
