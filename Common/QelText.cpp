// The value holders as texts: type names, dump and the parsers of init.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "HolderElements.h"
#include "Qel2Dpe.h"
#include "QelNumberText.h"

namespace {

// Element i of a holder as text.
using DumpFunc = std::string (*)(const KIV_VARS& v, int32_t i);
// Tokens first ... last into the array; false when one does not parse.
using InitFunc = bool (*)(void* elements, const pvector<char*>& tokens, int first);

// Thirty-two characters hold the 20 digits and sign of any 64-bit value.
std::string dumpLongLong(const KIV_VARS& v, int32_t i) {
  char text[32];
  std::snprintf(text, sizeof(text), "%" PRId64, v.pLong[i]);
  return text;
}

std::string dumpInt(const KIV_VARS& v, int32_t i) {
  return std::to_string(v.pInt[i]);
}

std::string dumpShort(const KIV_VARS& v, int32_t i) {
  return std::to_string(v.pShort[i]);
}

// Twenty fractional digits show a double's binary value: 0.1 is printed as
// "0.10000000000000000555".
std::string dumpDouble(const KIV_VARS& v, int32_t i) {
  return printFixed(v.pDouble[i], 20);
}

// Twelve fractional digits, so 1.5 is printed as "1.500000000000".
std::string dumpFloat(const KIV_VARS& v, int32_t i) {
  return printFixed(v.pFloat[i], 12);
}

std::string dumpBool(const KIV_VARS& v, int32_t i) {
  // The byte itself: a holder may carry any non-zero byte for true.
  return reinterpret_cast<const unsigned char*>(v.pBool)[i] != 0 ? "TRUE" : "FALSE";
}

std::string dumpString(const KIV_VARS& v, int32_t i) {
  return v.pStr[i] != nullptr ? v.pStr[i] : "";
}

// The cast to unsigned char keeps -1 as "0xff" instead of a sign-extended "0xffffffff".
std::string dumpByte(const KIV_VARS& v, int32_t i) {
  char text[8];
  std::snprintf(text, sizeof(text), "0x%02x", static_cast<unsigned char>(v.pByte[i]));
  return text;
}

// Indexed by type - 1000 through rowOf; a null slot makes rowOf throw qelFuncEx.
const DumpFunc dump_qel[9] = {nullptr,   dumpLongLong, dumpInt,    dumpShort, dumpDouble,
                              dumpFloat, dumpBool,     dumpString, dumpByte};

bool parseLongLong(const char* token, longlong& value) {
  return scanLongLong(token, value);
}

// Text starting with "0x" plus at least one more character is read as 32-bit hex and reinterpreted
// as signed, so "0xFFFFFFFF" gives -1. Decimal text clamps instead: "3000000000" gives 2147483647.
bool parseInt(const char* token, int32_t& value) {
  uint32_t bits = 0;
  if (!qel::isHexi(token)) return scanInt32(token, value);
  if (!scanHex32(token, bits)) return false;
  value = static_cast<int32_t>(bits);
  return true;
}

// Keeps the low 16 bits of the 32-bit result: "70000" gives 4464 and "0x12345" gives 0x2345.
bool parseShort(const char* token, int16_t& value) {
  int32_t wide = 0;
  if (!parseInt(token, wide)) return false;
  value = static_cast<int16_t>(wide);
  return true;
}

bool parseDouble(const char* token, double& value) {
  return scanDouble(token, value);
}

bool parseFloat(const char* token, float& value) {
  return scanFloat(token, value);
}

// Any non-zero integer reads as true; text without a leading number fails.
bool parseBool(const char* token, bool& value) {
  int32_t number = 0;
  if (!scanInt32(token, number)) return false;
  value = number != 0;
  return true;
}

// Every token is accepted: the holder receives its own copy.
bool parseString(const char* token, char*& value) {
  value = common::strdup(token);
  return true;
}

// '\65', '\0x41' or the character itself. A backslash followed by no number
// gives 0.
bool parseByte(const char* token, signed char& value) {
  // "\65" and "\0x41" both give 65, and "A" gives 65. "\300" keeps the low 8 bits, giving 44. A
  // lone "\" is too short for isNumber and gives its own code, 92. A null token gives 0.
  int32_t number = 0;
  if (qel::isNumber(token)) {
    if (!parseInt(token + 1, number)) number = 0;
  } else if (token != nullptr) {
    number = token[0];
  }
  value = static_cast<signed char>(number);
  return true;
}

// Token k goes to slot k - first; the first token that fails stops the parse.
template <class T, bool (*Parse)(const char*, T&)>
bool parseTokens(void* elements, const pvector<char*>& tokens, int first) {
  T* values = static_cast<T*>(elements);
  for (int k = first; k < tokens.len(); ++k) {
    if (!Parse(tokens[k], values[k - first])) return false;
  }
  return true;
}

// Rows follow dump_qel's order, from type 1001 to 1008, with no parser for 1000.
const InitFunc init_qel[9] = {nullptr,
                              parseTokens<longlong, parseLongLong>,
                              parseTokens<int32_t, parseInt>,
                              parseTokens<int16_t, parseShort>,
                              parseTokens<double, parseDouble>,
                              parseTokens<float, parseFloat>,
                              parseTokens<bool, parseBool>,
                              parseTokens<char*, parseString>,
                              parseTokens<signed char, parseByte>};

// Accepts only types 1001..1008 whose slot is set; any other type throws qelFuncEx before the
// table is read.
template <class Table>
const Table& rowOf(const Table* table, int type) {
  if (type < 1000 || type > 1008 || table[type - 1000] == nullptr) throw qelFuncEx();
  return table[type - 1000];
}

}  // namespace

// Returns -1 for any name that is not listed; matching goes through CharString's operator==.
int qel::kivTransf(const CharString& name) {
  static const struct {
    const char* name;
    int type;
  } names[] = {{"longlong", 1001}, {"long", 1002},    {"short", 1003}, {"double", 1004},
               {"float", 1005},    {"boolean", 1006}, {"byte", 1008},  {"string", 1007}};
  for (const auto& entry : names) {
    if (name == entry.name) return entry.type;
  }
  return -1;
}

// Elements are joined with ", " and appended to out, not written over it. rowOf runs before any
// output, so an unknown type leaves out unchanged.
void qel::dump(CharString& out, const KIV_VARS* v) {
  const DumpFunc dumpElement = rowOf(dump_qel, v->type);
  std::string text;
  for (int32_t i = 0; i < heldCount(v->pVoid, v->size); ++i) {
    if (i > 0) text += ", ";
    text += dumpElement(*v, i);
  }
  out += text.c_str();
}

int qel::init(KIV_VARS* v, const pvector<char*>& tokens, int first) {
  // rowOf throws for an unknown type before v is touched.
  const InitFunc parse = rowOf(init_qel, v->type);
  const int n = tokens.len();
  // With no tokens, nothing is parsed and v keeps its old elements.
  if (n == 0) return 0;
  // A caller sets the size for the new values before it calls: the old
  // strings, freed over that size, would overrun their array.
  if (kivElement(v->type) == HolderElement::String && v->pVoid != nullptr) throw qelDataEx();
  // When first falls outside the tokens, the holder's old elements are released before the throw.
  if (first < 0 || first >= n) {
    v->release();
    throw qelDataEx();
  }
  // Room for the values only: tokens "long", "1", "2" with first = 1 give 2 elements.
  PendingElements elements(kivElement(v->type), n - first);
  if (!parse(elements.get(), tokens, first)) {
    v->release();
    throw qelDataEx();
  }
  // The size is the caller's; release would zero it.
  const int32_t size = v->size;
  v->release();
  v->pVoid = elements.handOver();
  v->size = size;
  v->lock = false;
  // Returns the full token count, skipped tokens included: 3 in the example above.
  return n;
}

// Parses the text into a temporary holder of v's type, then copies its single element to position
// pos. The copy does nothing when pos lies outside v's elements, so v is then unchanged, yet the
// result is still 1.
int qel::init(KIV_VARS* v, const char* text, int pos) {
  pvector<char*> tokens;
  std::unique_ptr<char[]> token(common::strdup(text));
  tokens.add(token.get());
  token.release();
  kiv_vars parsed;
  parsed.type = v->type;
  parsed.size = init(&parsed, tokens, 0);
  copy(*v, parsed, pos, 0);
  return 1;
}

// Needs "0x" and at least one more character; "0X1" does not count and is read as decimal 0.
bool qel::isHexi(const char* s) {
  return s != nullptr && std::strlen(s) >= 3 && s[0] == '0' && s[1] == 'x';
}

// A backslash plus at least one character marks a numeric byte.
bool qel::isNumber(const char* s) {
  return s != nullptr && std::strlen(s) >= 2 && s[0] == '\\';
}
