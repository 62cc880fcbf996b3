// Readers (platform value -> holder) and builders (holder -> new platform
// value), one of each per holder type code, and the element type table.
//
// A reader checks the value's class before it writes, and writes into a
// holder's kept buffer at most max(size, 1) elements: anything else is a
// dpeAnswerEx, never a blind cast or an overflow.
#include <cmath>
#include <cstring>
#include <memory>

#include "BitVar.hxx"
#include "CharVar.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "Qel2Dpe.h"
#include "TextVar.hxx"
#include "TimeVar.hxx"
#include "UIntegerVar.hxx"
#include "dpeAnswer.h"

namespace {

constexpr int FIRST_TYPE = 1;
constexpr int LAST_TYPE = 17;

bool isHolderType(int type) {
  return type >= FIRST_TYPE && type <= LAST_TYPE;
}

dpeAnswerEx doesNotFit(int type) {
  CharString text;
  text.format("dpeAnswer - value does not fit holder type %d", type);
  return dpeAnswerEx(text);
}

dpeAnswerEx nothingToSend(int type) {
  CharString text;
  text.format("dpeAnswer - no value to send from holder type %d", type);
  return dpeAnswerEx(text);
}

// Milliseconds since the epoch, the fraction taken into 0 ... 999.
int64_t milliSecondsOf(const TimeVar& time) {
  int64_t seconds = time.getSeconds();
  int64_t nanos = time.getNanoSeconds() % 1000000000;
  if (nanos < 0) {
    nanos += 1000000000;
    --seconds;
  }
  return seconds * 1000 + nanos / 1000000;
}

// Whole seconds of `ms`, rounded down, with the rest as the fraction.
Variable* timeOfMilliSeconds(int64_t ms) {
  int64_t seconds = ms / 1000;
  int64_t rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  return new TimeVar(seconds, rest * 1000000);
}

// One kind of element per holder type: the platform class it comes from, how
// it is read and built, and the holder's view of it. These are held as the
// value class holds them.
template <class V, class E, VariableType T, E* dpe_vars::*View>
struct Plain {
  using Value = V;
  using Element = E;
  static constexpr VariableType TYPE = T;
  static Element* view(const dpe_vars& holder) { return holder.*View; }
  static Element read(const Value& value) { return value.getValue(); }
  static Variable* build(Element element) { return new V(element); }
};

using Bit = Plain<BitVar, bool, BIT_VAR, &dpe_vars::pBit>;
using Int = Plain<IntegerVar, int32_t, INTEGER_VAR, &dpe_vars::pInt>;
using UInt = Plain<UIntegerVar, uint32_t, UINTEGER_VAR, &dpe_vars::pUInt>;
using Float = Plain<FloatVar, double, FLOAT_VAR, &dpe_vars::pFloat>;
using Char = Plain<CharVar, char, CHAR_VAR, &dpe_vars::pChar>;

// Seconds since the epoch, through local calendar time and back.
struct Time {
  using Value = TimeVar;
  using Element = time_t;
  static constexpr VariableType TYPE = TIME_VAR;
  static Element* view(const dpe_vars& holder) { return holder.pTime; }
  static Element read(const Value& value) {
    const time_t seconds = static_cast<time_t>(value.getSeconds());
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) return seconds;
    return mktime(&local);
  }
  static Variable* build(Element element) { return new TimeVar(element, 0); }
};

struct TimeLLong {
  using Value = TimeVar;
  using Element = longlong;
  static constexpr VariableType TYPE = TIME_VAR;
  static Element* view(const dpe_vars& holder) { return holder.pTimeLLong; }
  static Element read(const Value& value) { return milliSecondsOf(value); }
  static Variable* build(Element element) { return timeOfMilliSeconds(element); }
};

struct TimeDouble {
  using Value = TimeVar;
  using Element = double;
  static constexpr VariableType TYPE = TIME_VAR;
  static Element* view(const dpe_vars& holder) { return holder.pTimeDouble; }
  static Element read(const Value& value) { return static_cast<double>(milliSecondsOf(value)); }
  static Variable* build(Element element) {
    // Truncated toward zero; beyond 64 bits there is no time to send.
    constexpr double LIMIT = 9.2e18;
    if (!(std::fabs(element) < LIMIT)) throw nothingToSend(13);
    return timeOfMilliSeconds(static_cast<int64_t>(element));
  }
};

// An own copy of the text; the empty text for a value without one.
struct Text {
  using Value = TextVar;
  using Element = char*;
  static constexpr VariableType TYPE = TEXT_VAR;
  static Element* view(const dpe_vars& holder) { return holder.pText; }
  static Element read(const Value& value) {
    const char* text = value.getValue();
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
  }
  static Variable* build(const char* element) { return new TextVar(element); }
};

template <class Kind>
const typename Kind::Value& valueOf(const Variable* value, const dpe_vars* holder) {
  if (value == nullptr || value->isA() != Kind::TYPE) throw doesNotFit(holder->type);
  return static_cast<const typename Kind::Value&>(*value);
}

const DynVar& listOf(const Variable* value, VariableType elementType, const dpe_vars* holder) {
  if (value == nullptr || !value->isDynVar()) throw doesNotFit(holder->type);
  const auto& list = static_cast<const DynVar&>(*value);
  for (uint32_t i = 0; i < list.getNumberOfItems(); ++i) {
    if (list.getAt(i)->isA() != elementType) throw doesNotFit(holder->type);
  }
  return list;
}

// Gives an empty holder a buffer of `count` elements; a kept buffer must
// hold them within max(size, 1).
void makeRoom(dpe_vars* holder, uint32_t count) {
  if (holder->pVoid == nullptr) {
    holder->alloc(static_cast<int>(count));
    return;
  }
  const uint32_t room = holder->size > 1 ? static_cast<uint32_t>(holder->size) : 1;
  if (count > room) throw doesNotFit(holder->type);
}

template <class Kind>
void readScalar(dpe_vars* holder, const Variable* value) {
  const typename Kind::Value& checked = valueOf<Kind>(value, holder);
  makeRoom(holder, 1);
  Kind::view(*holder)[0] = Kind::read(checked);
  holder->size = 1;
}

template <class Kind>
void readList(dpe_vars* holder, const Variable* value) {
  const DynVar& list = listOf(value, Kind::TYPE, holder);
  const uint32_t count = list.getNumberOfItems();
  makeRoom(holder, count);
  typename Kind::Element* elements = Kind::view(*holder);
  for (uint32_t i = 0; i < count; ++i) {
    elements[i] = Kind::read(static_cast<const typename Kind::Value&>(*list.getAt(i)));
  }
  holder->size = static_cast<int>(count);
}

template <class Kind>
Variable* buildScalar(const dpe_vars* holder) {
  const typename Kind::Element* elements = Kind::view(*holder);
  if (elements == nullptr) throw nothingToSend(holder->type);
  return Kind::build(elements[0]);
}

template <class Kind>
Variable* buildList(const dpe_vars* holder) {
  const typename Kind::Element* elements = Kind::view(*holder);
  if (holder->size > 0 && elements == nullptr) throw nothingToSend(holder->type);
  auto list = std::make_unique<DynVar>(Kind::TYPE);
  for (int i = 0; i < holder->size; ++i) list->append(Kind::build(elements[i]));
  return list.release();
}

}  // namespace

const int32_t dpeAnswer::dpe_type[DPELEMENT_COUNT] = {
    -1, -1, -1,                      // no element, record, array
    15, 6, 4, 8, 2, -1, 17, 10,      // dyn char, uint, int, float, bit, 32-bit, text, time
    15, 6, 4, 8, 2, -1, 17, 10,      // the same as arrays
    14, 5, 3, 7, 1, -1, 16, 9,       // char, uint, int, float, bit, 32-bit, text, time
    -1, -1, -1, -1, -1, -1, -1, -1,  // identifiers, no value, arrays of dyns ...
    -1, -1, -1, -1, -1, -1, -1, -1,  // ... type references, language texts ...
    -1, -1, -1, -1, -1, -1, -1, -1,  // ... blobs, 64-bit patterns
};

const dpeAnswer::dpeGetFunc dpeAnswer::get_dpe[LAST_TYPE] = {
    &getBit,  &getDynBit,    &getInt,       &getDynInt,     &getUInt, &getDynUInt,
    &getFloat, &getDynFloat, &getTime,      &getDynTime,    &getTimeLLong, &getTimeLLong,
    &getTimeDouble, &getChar, &getDynChar, &getText, &getDynText,
};

const dpeAnswer::dpeSetFunc dpeAnswer::set_dpe[LAST_TYPE] = {
    &setBit,  &setDynBit,    &setInt,       &setDynInt,     &setUInt, &setDynUInt,
    &setFloat, &setDynFloat, &setTime,      &setDynTime,    &setTimeLLong, &setTimeLLong,
    &setTimeDouble, &setChar, &setDynChar, &setText, &setDynText,
};

void dpeAnswer::getVar(dpe_vars* holder, const Variable* value) {
  if (holder == nullptr) throw doesNotFit(0);
  if (!isHolderType(holder->type)) throw doesNotFit(holder->type);
  get_dpe[holder->type - FIRST_TYPE](holder, value);
}

Variable* dpeAnswer::setVar(const dpe_vars* holder) {
  if (holder == nullptr) throw nothingToSend(0);
  if (!isHolderType(holder->type)) throw nothingToSend(holder->type);
  return set_dpe[holder->type - FIRST_TYPE](holder);
}

int dpeAnswer::dpeMapType(int type) {
  return type >= 0 && type < DPELEMENT_COUNT ? dpe_type[type] : -1;
}

void dpeAnswer::getBit(dpe_vars* holder, const Variable* value) {
  readScalar<Bit>(holder, value);
}
void dpeAnswer::getDynBit(dpe_vars* holder, const Variable* value) {
  readList<Bit>(holder, value);
}
void dpeAnswer::getInt(dpe_vars* holder, const Variable* value) {
  readScalar<Int>(holder, value);
}
void dpeAnswer::getDynInt(dpe_vars* holder, const Variable* value) {
  readList<Int>(holder, value);
}
void dpeAnswer::getUInt(dpe_vars* holder, const Variable* value) {
  readScalar<UInt>(holder, value);
}
void dpeAnswer::getDynUInt(dpe_vars* holder, const Variable* value) {
  readList<UInt>(holder, value);
}
void dpeAnswer::getFloat(dpe_vars* holder, const Variable* value) {
  readScalar<Float>(holder, value);
}
void dpeAnswer::getDynFloat(dpe_vars* holder, const Variable* value) {
  readList<Float>(holder, value);
}
void dpeAnswer::getTime(dpe_vars* holder, const Variable* value) {
  readScalar<Time>(holder, value);
}
void dpeAnswer::getDynTime(dpe_vars* holder, const Variable* value) {
  readList<Time>(holder, value);
}
void dpeAnswer::getTimeLLong(dpe_vars* holder, const Variable* value) {
  readScalar<TimeLLong>(holder, value);
}
void dpeAnswer::getTimeDouble(dpe_vars* holder, const Variable* value) {
  readScalar<TimeDouble>(holder, value);
}
void dpeAnswer::getChar(dpe_vars* holder, const Variable* value) {
  readScalar<Char>(holder, value);
}
void dpeAnswer::getDynChar(dpe_vars* holder, const Variable* value) {
  readList<Char>(holder, value);
}
void dpeAnswer::getText(dpe_vars* holder, const Variable* value) {
  readScalar<Text>(holder, value);
}
void dpeAnswer::getDynText(dpe_vars* holder, const Variable* value) {
  readList<Text>(holder, value);
}

Variable* dpeAnswer::setBit(const dpe_vars* holder) {
  return buildScalar<Bit>(holder);
}
Variable* dpeAnswer::setDynBit(const dpe_vars* holder) {
  return buildList<Bit>(holder);
}
Variable* dpeAnswer::setInt(const dpe_vars* holder) {
  return buildScalar<Int>(holder);
}
Variable* dpeAnswer::setDynInt(const dpe_vars* holder) {
  return buildList<Int>(holder);
}
Variable* dpeAnswer::setUInt(const dpe_vars* holder) {
  return buildScalar<UInt>(holder);
}
Variable* dpeAnswer::setDynUInt(const dpe_vars* holder) {
  return buildList<UInt>(holder);
}
Variable* dpeAnswer::setFloat(const dpe_vars* holder) {
  return buildScalar<Float>(holder);
}
Variable* dpeAnswer::setDynFloat(const dpe_vars* holder) {
  return buildList<Float>(holder);
}
Variable* dpeAnswer::setTime(const dpe_vars* holder) {
  return buildScalar<Time>(holder);
}
// No write of a list of times is made: there is nothing to build.
Variable* dpeAnswer::setDynTime(const dpe_vars*) {
  return nullptr;
}
Variable* dpeAnswer::setTimeLLong(const dpe_vars* holder) {
  return buildScalar<TimeLLong>(holder);
}
Variable* dpeAnswer::setTimeDouble(const dpe_vars* holder) {
  return buildScalar<TimeDouble>(holder);
}
Variable* dpeAnswer::setChar(const dpe_vars* holder) {
  return buildScalar<Char>(holder);
}
Variable* dpeAnswer::setDynChar(const dpe_vars* holder) {
  return buildList<Char>(holder);
}
Variable* dpeAnswer::setText(const dpe_vars* holder) {
  return buildScalar<Text>(holder);
}
Variable* dpeAnswer::setDynText(const dpe_vars* holder) {
  return buildList<Text>(holder);
}
