/*
 * Converts simulated tag values between text, kiv data entries and an internal form that stores
 * each element as int64_t, double or std::string, chosen by the type's kind. parse splits text and
 * checks it element by element through append. of reads an entry back, and insertInto writes a
 * value into a data set under a tag. add steps every element, wrapping integers at their type's
 * width through wrapped. A scalar type and its array share one scalar type, found by scalarOf,
 * which picks the parsing, width and storage.
 */
#include "SimValue.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "kivData.h"

namespace {

using Type = kivDataEntry::ValueType;

// The scalar type of a type (arrays follow their scalar type).
Type scalarOf(Type type) {
  // An even type is taken as an array whose scalar type is the one just below it; odd types are
  // scalars and are returned unchanged.
  return static_cast<Type>(type % 2 == 0 ? type - 1 : type);
}

// Width in bits of an integer scalar type.
int bitsOf(Type scalar) {
  // Long falls to the default of 64; Boolean is handled before any caller needs a width.
  switch (scalar) {
    case kivDataEntry::TYPE_BYTE:
      return 8;
    case kivDataEntry::TYPE_SHORT:
      return 16;
    case kivDataEntry::TYPE_INT:
      return 32;
    default:
      return 64;
  }
}

// Splits on every comma and keeps empty pieces: "1,,2" gives "1", "", "2" and "1," gives "1", "",
// so an empty piece reaches append and is rejected there for numbers.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> elements;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Once no comma is left, comma is npos and substr takes the rest of the text.
    elements.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return elements;
    start = comma + 1;
  }
}

// A scalar inserted as itself, an array through a copy of the elements in the entry's type.
template <class T, class Element>
void insertAs(kivData& data, const char* tag, const std::vector<Element>& values, bool array) {
  // A scalar value holds exactly one element, so values[0] is the value.
  if (!array) {
    data.insert(tag, static_cast<T>(values[0]));
    return;
  }
  // Building a vector of T narrows each stored int64_t or double to the entry's element type;
  // append and add have kept them within that type's range.
  const std::vector<T> elements(values.begin(), values.end());
  data.insert(tag, elements.data(), static_cast<kivCount>(elements.size()));
}

std::string numberText(double value) {
  char text[64];
  // %g keeps six significant digits, so 1234567 is written as 1.23457e+06.
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

}  // namespace

Type SimValue::typeNamed(const std::string& name) {
  // Tries every type from Boolean to String[] by its kiv name; the first match wins, and anything
  // else, Null included, throws.
  for (int type = kivDataEntry::TYPE_BOOLEAN; type <= kivDataEntry::TYPE_STRING_ARRAY; ++type) {
    if (name == kivDataEntry::getTypeName(static_cast<Type>(type))) return static_cast<Type>(type);
  }
  throw std::invalid_argument("unknown value type " + name);
}

SimValue SimValue::parse(Type type, const std::string& text) {
  // Rejects Null and anything outside the kiv range before kind and isArray, which expect a real
  // type.
  if (type < kivDataEntry::TYPE_BOOLEAN || type > kivDataEntry::TYPE_STRING_ARRAY) {
    throw std::invalid_argument("unknown value type");
  }
  SimValue value(type);
  std::vector<std::string> elements;
  // A scalar's text is one element even if it holds commas. Only an array's empty text gives zero
  // elements; a scalar's empty text is still parsed and fails for numbers.
  if (!value.isArray()) {
    elements.push_back(text);
  } else if (!text.empty()) {
    elements = split(text);
  }
  // The limit is checked after splitting, so 4097 elements throw before any of them is converted.
  if (elements.size() > kMaxElements) throw std::invalid_argument("too many elements");
  for (const std::string& element : elements) value.append(element);
  return value;
}

void SimValue::append(const std::string& element) {
  const Type scalar = scalarOf(m_Type);
  if (kind() == Kind::Text) {
    m_Texts.push_back(element);
    return;
  }
  if (scalar == kivDataEntry::TYPE_BOOLEAN) {
    if (element == "true" || element == "1") {
      m_Integers.push_back(1);
    } else if (element == "false" || element == "0") {
      m_Integers.push_back(0);
    } else {
      throw std::invalid_argument("bad Boolean " + element);
    }
    return;
  }
  char* end = nullptr;
  // errno is cleared so that an ERANGE from strtod or strtoll is not confused with a value left
  // over from an earlier call.
  errno = 0;
  if (kind() == Kind::Real) {
    const double real = std::strtod(element.c_str(), &end);
    const double limit = scalar == kivDataEntry::TYPE_FLOAT ? std::numeric_limits<float>::max()
                                                            : std::numeric_limits<double>::max();
    // end must reach the terminator, so "1.5x" fails. The negated comparison also rejects NaN and
    // infinities. "1e39" fails for Float because it exceeds the float maximum of about 3.4e38.
    if (element.empty() || *end != '\0' || errno != 0 || !(std::fabs(real) <= limit)) {
      throw std::invalid_argument("bad number " + element);
    }
    m_Reals.push_back(real);
    return;
  }
  const long long integer = std::strtoll(element.c_str(), &end, 10);
  const int bits = bitsOf(scalar);
  // For Byte, bits is 8: lowest is -128 and highest is 127, so "200" throws. At 64 bits the long
  // long limits are used, which avoids shifting 1 by 63.
  const long long lowest = bits == 64 ? std::numeric_limits<long long>::min() : -(1LL << (bits - 1));
  const long long highest = bits == 64 ? std::numeric_limits<long long>::max() : (1LL << (bits - 1)) - 1;
  // For an empty element strtoll leaves end at the terminator, so the explicit empty check is what
  // rejects it; "1.5" fails because end stops at the dot.
  if (element.empty() || *end != '\0' || errno != 0 || integer < lowest || integer > highest) {
    throw std::invalid_argument("bad number " + element);
  }
  m_Integers.push_back(integer);
}

SimValue SimValue::of(const kivDataEntry& entry) {
  const Type type = entry.getValueType();
  // A null entry has no elements to read and no kind.
  if (type == kivDataEntry::TYPE_NULL) throw std::invalid_argument("null value");
  SimValue value(type);
  // size stays 1 for a scalar, so each loop reads the single value once. For an array, size is
  // passed to the getter, and the loop then runs up to it.
  kivCount size = 1;
  switch (scalarOf(type)) {
    case kivDataEntry::TYPE_BOOLEAN: {
      const bool* elements = value.isArray() ? entry.getBooleanArray(size) : nullptr;
      for (kivCount i = 0; i < size; ++i) value.m_Integers.push_back(elements ? elements[i] : entry.extractBoolean());
      break;
    }
    case kivDataEntry::TYPE_BYTE: {
      const signed char* elements = value.isArray() ? entry.getByteArray(size) : nullptr;
      for (kivCount i = 0; i < size; ++i) value.m_Integers.push_back(elements ? elements[i] : entry.extractByte());
      break;
    }
    case kivDataEntry::TYPE_SHORT: {
      const int16_t* elements = value.isArray() ? entry.getShortArray(size) : nullptr;
      for (kivCount i = 0; i < size; ++i) value.m_Integers.push_back(elements ? elements[i] : entry.extractShort());
      break;
    }
    case kivDataEntry::TYPE_INT: {
      const int32_t* elements = value.isArray() ? entry.getIntArray(size) : nullptr;
      for (kivCount i = 0; i < size; ++i) value.m_Integers.push_back(elements ? elements[i] : entry.extractInt());
      break;
    }
    case kivDataEntry::TYPE_LONG: {
      const longlong* elements = value.isArray() ? entry.getLongArray(size) : nullptr;
      for (kivCount i = 0; i < size; ++i) value.m_Integers.push_back(elements ? elements[i] : entry.extractLong());
      break;
    }
    case kivDataEntry::TYPE_FLOAT: {
      const float* elements = value.isArray() ? entry.getFloatArray(size) : nullptr;
      for (kivCount i = 0; i < size; ++i) value.m_Reals.push_back(elements ? elements[i] : entry.extractFloat());
      break;
    }
    case kivDataEntry::TYPE_DOUBLE: {
      const double* elements = value.isArray() ? entry.getDoubleArray(size) : nullptr;
      for (kivCount i = 0; i < size; ++i) value.m_Reals.push_back(elements ? elements[i] : entry.extractDouble());
      break;
    }
    // String and String[] land here, since scalarOf maps both to String.
    default: {
      const char** elements = value.isArray() ? entry.getStringArray(size) : nullptr;
      for (kivCount i = 0; i < size; ++i) value.m_Texts.push_back(elements ? elements[i] : entry.getString());
      break;
    }
  }
  return value;
}

void SimValue::insertInto(kivData& data, const char* tag) const {
  // count() sums all three vectors, which gives the element count because only the vector matching
  // the kind is filled.
  const auto n = static_cast<kivCount>(count());
  const bool array = isArray();
  switch (scalarOf(m_Type)) {
    case kivDataEntry::TYPE_BOOLEAN: {
      std::unique_ptr<bool[]> elements(new bool[n + 1]);
      // Booleans are stored as 0/1 in int64_t, so they are converted one by one into bool.
      for (kivCount i = 0; i < n; ++i) elements[i] = m_Integers[i] != 0;
      array ? data.insert(tag, elements.get(), n) : data.insert(tag, elements[0]);
      break;
    }
    case kivDataEntry::TYPE_BYTE:
      insertAs<signed char>(data, tag, m_Integers, array);
      break;
    case kivDataEntry::TYPE_SHORT:
      insertAs<int16_t>(data, tag, m_Integers, array);
      break;
    case kivDataEntry::TYPE_INT:
      insertAs<int32_t>(data, tag, m_Integers, array);
      break;
    case kivDataEntry::TYPE_LONG:
      insertAs<longlong>(data, tag, m_Integers, array);
      break;
    case kivDataEntry::TYPE_FLOAT:
      insertAs<float>(data, tag, m_Reals, array);
      break;
    case kivDataEntry::TYPE_DOUBLE:
      // Double elements are already stored as double, so the vector's own buffer is inserted with
      // no copy.
      array ? data.insert(tag, m_Reals.data(), n) : data.insert(tag, m_Reals[0]);
      break;
    default: {
      // The pointers borrow from m_Texts, which cannot change during this const call.
      std::vector<const char*> elements;
      for (const std::string& text : m_Texts) elements.push_back(text.c_str());
      array ? data.insert(tag, elements.data(), n) : data.insert(tag, elements[0]);
      break;
    }
  }
}

bool SimValue::add(double step) {
  bool changed = false;
  // Each element compared as operator== compares them.
  const auto assign = [&changed](auto& element, auto value) {
    // changed is set before the element is overwritten, and once true it stays true.
    changed = changed || !(element == value);
    element = std::move(value);
  };
  switch (kind()) {
    case Kind::Integer:
      if (scalarOf(m_Type) == kivDataEntry::TYPE_BOOLEAN) {
        // Any non-zero step flips every element, so 0.3 toggles them while 0 leaves them as they
        // are.
        if (step != 0) {
          for (int64_t& element : m_Integers) assign(element, int64_t{element == 0 ? 1 : 0});
        }
      } else {
        // The step is rounded, so 0.4 changes nothing and -1.5 adds -2. Adding as uint64_t wraps
        // instead of overflowing a signed value.
        const auto increment = static_cast<uint64_t>(std::llround(step));
        for (int64_t& element : m_Integers) {
          // For Byte, 127 plus 1 gives 128, which wrapped turns into -128.
          assign(element, wrapped(static_cast<int64_t>(static_cast<uint64_t>(element) + increment)));
        }
      }
      break;
    case Kind::Real:
      for (double& element : m_Reals) {
        double value = element + step;
        // Beyond the float range the conversion would be undefined.
        if (scalarOf(m_Type) == kivDataEntry::TYPE_FLOAT) {
          // The value is rounded through float and stored back as double, so the element matches
          // what a float tag would hold; out-of-range sums become a signed infinity.
          value = std::fabs(value) <= std::numeric_limits<float>::max()
                      ? static_cast<float>(value)
                      : std::copysign(std::numeric_limits<double>::infinity(), value);
        }
        assign(element, value);
      }
      break;
    case Kind::Text:
      for (std::string& element : m_Texts)
        assign(element, numberText(std::strtod(element.c_str(), nullptr) + step));
      break;
  }
  return changed;
}

bool SimValue::operator==(const SimValue& other) const {
  // All three vectors are compared, though for any one type only one of them holds elements.
  return m_Type == other.m_Type && m_Integers == other.m_Integers && m_Reals == other.m_Reals &&
         m_Texts == other.m_Texts;
}

SimValue::Kind SimValue::kind() const {
  switch (scalarOf(m_Type)) {
    case kivDataEntry::TYPE_FLOAT:
    case kivDataEntry::TYPE_DOUBLE:
      return Kind::Real;
    case kivDataEntry::TYPE_STRING:
      return Kind::Text;
    default:
      return Kind::Integer;
  }
}

bool SimValue::isArray() const {
  // Matches scalarOf: even types are arrays.
  return m_Type % 2 == 0;
}

size_t SimValue::count() const {
  return m_Integers.size() + m_Reals.size() + m_Texts.size();
}

int64_t SimValue::wrapped(int64_t value) const {
  const int bits = bitsOf(scalarOf(m_Type));
  // A Long value already wraps as an int64_t.
  if (bits == 64) return value;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  const uint64_t low = static_cast<uint64_t>(value) & mask;
  const uint64_t sign = uint64_t{1} << (bits - 1);
  // Keeps the low bits and sign-extends them. For 8 bits, 255 gives low 0xFF, XOR 0x80 gives 0x7F,
  // and minus 0x80 gives -1; 128 gives -128.
  return static_cast<int64_t>((low ^ sign) - sign);
}
