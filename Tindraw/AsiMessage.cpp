/*
 * Builds the XML alarm text and the header property that a message record carries, and escapes
 * caller text for XML. bodyPartCount sizes the record's body array before anything is written.
 * addHeader fills the record's single property slot, and addBody appends one part for each call of
 * part, text, field or number, in the same order the part constants count. Each generated string
 * is stored in texts_ before its pointer goes to the record, so the record only borrows texts that
 * the AsiMessage owns.
 */
#include "AsiMessage.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// Parts addBody adds outside the record loop: eleven before the loop and one closing part after
// it.
constexpr int64_t kPartsPerMessage = 12;
// Parts per fault state: nine before its properties and five after them.
constexpr int64_t kPartsPerRecord = 14;
// Parts per user property. For example, two records with three properties each need 12 + 2 * 14 +
// 6 * 5 = 70 parts.
constexpr int64_t kPartsPerProperty = 5;
constexpr std::size_t kHeaderSize = 1024;
// Size of one entry of the names array, so field never reads past an entry that fills its whole
// size without a terminator.
constexpr std::size_t kNameSize =
    sizeof(std::remove_pointer_t<decltype(vorla_faultstate::user_property_names)>);
constexpr std::size_t kValueSize =
    sizeof(std::remove_pointer_t<decltype(vorla_faultstate::user_property_values)>);

// Returns null for any descriptor outside the four, and addBody then returns false.
const char* descriptorWord(int32_t descriptor) {
  switch (descriptor) {
    case VORLA_ACTIVE:
      return "ACTIVE";
    case VORLA_TERMINATE:
      return "TERMINATE";
    case VORLA_CHANGE:
      return "CHANGE";
    case VORLA_INSTANT:
      return "INSTANT";
    default:
      return nullptr;
  }
}

}  // namespace

std::string vorla_escape_xml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\'':
        escaped += "&apos;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        // Bytes are read as Latin-1: 0xE9 becomes "&#233;". The longest reference, "&#255;", fits
        // in eight bytes with its terminator.
        if (byte >= 0x80) {
          char reference[8];
          std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(byte));
          escaped += reference;
        } else if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          escaped += '?';
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

int32_t AsiMessage::bodyPartCount(int count, const vorla_faultstate* states) {
  // A null array is accepted only when there are no records.
  if (count < 0 || (count > 0 && states == nullptr)) return -1;
  int64_t parts = kPartsPerMessage + kPartsPerRecord * static_cast<int64_t>(count);
  // The loop stops once the total passes INT32_MAX. Each step adds at most five times 2^31, so the
  // 64-bit sum cannot overflow. Records after that point are not checked, because the answer is
  // already -1.
  for (int i = 0; i < count && parts <= INT32_MAX; ++i) {
    const vorla_faultstate& state = states[i];
    if (state.user_property_count < 0) return -1;
    if (state.user_property_count > 0 &&
        (state.user_property_names == nullptr || state.user_property_values == nullptr))
      return -1;
    parts += kPartsPerProperty * static_cast<int64_t>(state.user_property_count);
  }
  return parts <= INT32_MAX ? static_cast<int32_t>(parts) : -1;
}

void AsiMessage::addHeader(const std::string& host, const std::string& source, int count, bool backup) {
  static constexpr char kFormat[] =
      "SOURCE_HOSTNAME: %.*s\r\nSOURCE_NAME: %.*s\r\nALARMS_NUMBER: %i\r\nBACKUP: %s";
  const char* const backupWord = backup ? "true" : "false";
  // Cutting the whole text could leave a bare CR or drop the last lines: the
  // names share what the fixed lines leave, the host first.
  const int fixed = std::snprintf(nullptr, 0, kFormat, 0, "", 0, "", count, backupWord);
  const std::size_t room = kHeaderSize - 1 - static_cast<std::size_t>(fixed);
  const std::size_t hostLength = std::min(host.size(), room);
  const std::size_t sourceLength = std::min(source.size(), room - hostLength);
  char header[kHeaderSize];
  std::snprintf(header, sizeof header, kFormat, static_cast<int>(hostLength), host.c_str(),
                static_cast<int>(sourceLength), source.c_str(), count, backupWord);
  // The header is stored first, so the pointer the record keeps stays valid after this call
  // returns.
  texts_.emplace_back(header);
  jms_add_property(message_, texts_.back().c_str());
}

bool AsiMessage::addBody(int count, const vorla_faultstate* states, const char* source,
                         const std::string& host, bool backup, vorla_clock_reading now) {
  const char* const backupWord = backup ? "true" : "false";
  part("<?xml version='1.0' encoding='ASCII'?>\n<ASI-message version='0.9' backup='");
  part(backupWord);
  part("'>\n<source-name>");
  text(vorla_escape_xml(source));
  part("</source-name>\n<source-hostname>");
  text(vorla_escape_xml(host));
  part("</source-hostname>\n<source-timestamp seconds='");
  number(vorla_low_seconds(now.seconds));
  part("' microseconds='");
  // The clock reading carries milliseconds; multiplying by 1000 gives the microseconds attribute,
  // so 250 ms is written as 250000.
  number(now.milliseconds * 1000);
  part("'/>\n<fault-states>\n");
  for (int i = 0; i < count; ++i) {
    const vorla_faultstate& state = states[i];
    const char* const word = descriptorWord(state.descriptor);
    // Parts already added stay in the record when false is returned.
    if (word == nullptr) return false;
    part("<fault-state family='");
    // Family and member are fixed-size arrays, read up to their first NUL or their full size.
    field(state.family, sizeof state.family);
    part("' member='");
    field(state.member, sizeof state.member);
    part("' code='");
    number(state.code);
    part("'>\n<descriptor>");
    part(word);
    part("</descriptor>\n<user-properties>\n");
    for (int32_t p = 0; p < state.user_property_count; ++p) {
      part("<property name='");
      field(state.user_property_names[p], kNameSize);
      part("' value='");
      field(state.user_property_values[p], kValueSize);
      part("'/>\n");
    }
    part("</user-properties>\n<user-timestamp seconds='");
    number(state.user_timestamp_seconds);
    part("' microseconds='");
    number(state.user_timestamp_microseconds);
    part("'/>\n</fault-state>\n");
  }
  part("</fault-states>\n</ASI-message>");
  return true;
}

// Literals have static storage, so they go to the record without a copy.
void AsiMessage::part(const char* literal) {
  jms_add_body_part(message_, literal);
}

void AsiMessage::text(std::string owned) {
  // The text is stored before its pointer is passed on, so it lives as long as this object.
  texts_.push_back(std::move(owned));
  part(texts_.back().c_str());
}

void AsiMessage::field(const char* bytes, std::size_t size) {
  text(vorla_escape_xml(std::string_view(bytes, strnlen(bytes, size))));
}

void AsiMessage::number(int32_t value) {
  char digits[16];
  // Sixteen bytes hold any 32-bit value with its sign and terminator; "-2147483648" is eleven
  // characters.
  std::snprintf(digits, sizeof digits, "%" PRId32, value);
  text(digits);
}
