#include "qelHWAddress.h"

#include <cinttypes>
#include <cstdio>

#include "CharStringToken.h"
#include "DpIdentifier.hxx"

namespace {

// The trimmed fields of `text` split at `separators`. Each split has its own
// tokenizer: one that is reused keeps its previous tokens for an empty text.
std::vector<std::string> split(const std::string& text, const char* separators) {
  CharStringToken tokens(text.c_str());
  tokens.strtok(separators);
  std::vector<std::string> fields;
  fields.reserve(static_cast<size_t>(tokens.tokens()));
  for (int i = 0; i < tokens.tokens(); ++i) fields.emplace_back(tokens.token(i));
  return fields;
}

// The fields of a part that one split gave already (trimmed, without line
// ends): with no separator and no backslash in it, another split would give
// the part itself, or nothing for an empty part; most parts are such.
std::vector<std::string> splitPart(const std::string& part, const char* separators) {
  if (part.find_first_of(separators) != std::string::npos || part.find('\\') != std::string::npos) {
    return split(part, separators);
  }
  if (part.empty()) return {};
  return {part};
}

// Field `pos` when present and not empty.
std::optional<std::string> nonEmpty(const std::vector<std::string>& fields, size_t pos) {
  if (pos >= fields.size() || fields[pos].empty()) return std::nullopt;
  return fields[pos];
}

bool fieldIs(const std::vector<std::string>& fields, size_t pos, const char* word) {
  return pos < fields.size() && fields[pos] == word;
}

}  // namespace

std::optional<HWAddressFields> parseHWAddress(const char* text) {
  const std::vector<std::string> parts = split(text != nullptr ? text : "", "$");
  if (parts.size() != 3) return std::nullopt;
  const std::vector<std::string> options = splitPart(parts[1], ":");
  const std::vector<std::string> pieces = splitPart(parts[2], "/");
  if (options.empty() || pieces.empty()) return std::nullopt;

  HWAddressFields fields;
  fields.device = parts[0];
  fields.property = options[0];
  fields.acquisition = nonEmpty(options, 1);
  fields.context = nonEmpty(options, 2);
  fields.cycle = nonEmpty(options, 3);
  fields.onChange = fieldIs(options, 4, "onChange");
  fields.rbac = fieldIs(options, 5, "rbac");

  fields.tagKey = pieces[0];
  const std::vector<std::string> tag = splitPart(pieces[0], ":");
  if (tag.size() > 1) fields.qualifiers.assign(tag.begin() + 1, tag.end());
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::vector<std::string> conversion = splitPart(pieces[i], ":");
    fields.conversions.push_back({conversion.empty() ? std::string() : conversion[0], nonEmpty(conversion, 1)});
  }
  return fields;
}

HWTransType splitTransType(int32_t transformationType) {
  const bool async = transformationType >= 1 && transformationType <= 2000;
  const int64_t kivType = int64_t{transformationType} - (async ? 1 : 1001);
  return {static_cast<int32_t>(static_cast<uint32_t>(kivType)), async};
}

CharString dpInfoText(const DpIdentifier& dpId) {
  char text[96];
  std::snprintf(text, sizeof text, "Sys=%" PRId32 " Typ=%" PRId32 " Dp=%" PRId32 " El=%" PRId32, dpId.getSystem(),
                dpId.getDpType(), dpId.getDp(), dpId.getEl());
  return CharString(text);
}
