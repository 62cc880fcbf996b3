#include "qelProp.h"

#include <cstring>

#include "Qel2Dpe.h"
#include "kivData.h"
#include "qelConn.h"

namespace {

// What a dump shows in place of a value it cannot or must not show.
constexpr const char* HIDDEN_VALUE = "****";
// A user's access token travels in sets under this tag; dumps never show it.
constexpr const char* TOKEN_TAG = "_rbac.fullToken";

bool isToken(const char* tag) {
  return tag != nullptr && std::strcmp(tag, TOKEN_TAG) == 0;
}

// The dump text of a holder; qelFuncEx (a type without dump) gives "****".
CharString valueText(const KIV_VARS& value) {
  CharString text;
  try {
    qel::dump(text, &value);
  } catch (const qelFuncEx&) {
    return HIDDEN_VALUE;
  }
  return text;
}

// The dump text of an entry, converted through a temporary tag holder.
CharString entryText(const kivDataEntry& entry) {
  qelTag holder(nullptr);
  holder.data.type = entry.getValueType();
  try {
    qel::get(&holder.data, &entry);
    return valueText(holder.data);
  } catch (const qelDataEx&) {
  } catch (const qelFuncEx&) {
  }
  return HIDDEN_VALUE;
}

// One dump line; the value text is made only for a tag that may be shown.
template <class ValueText>
void appendLine(CharString& out, const char* tag, const char* typeName, ValueText valueText) {
  out += '\t';
  out += tag;
  out += " <";
  out += typeName;
  out += ">: ";
  out += isToken(tag) ? CharString(HIDDEN_VALUE) : valueText();
  out += '\n';
}

}  // namespace

qelProp::qelProp(qelConn* conn, bool invalid) : iqelProp(invalid), pConn(conn) {}

qelProp::qelProp(const qelProp& other) : iqelProp(other.dpeInvalid), pConn(other.pConn) {}

iqelProp* qelProp::dup() const {
  return new qelProp(*this);
}

pmapper<imapHw2Kiv*>* qelProp::settings() const {
  return &pConn->m_hwMaps;
}

const char* qelProp::device() const {
  return pConn->m_Device;
}

const char* qelProp::property() const {
  return pConn->m_Property;
}

const char* qelProp::filter() const {
  return pConn->m_qelContext;
}

CharString qelProp::tagName(const char* key) {
  if (key == nullptr) return CharString();
  return CharString(key, std::strcspn(key, ":"));
}

CharString qelProp::asciiDump() const {
  CharString out;
  for (const auto& [name, tag] : kivTags) {
    appendLine(out, name, tag->data.nameof_type(), [t = tag] { return valueText(t->data); });
  }
  return out;
}

CharString qelProp::asciiDump(const kivData& data) {
  CharString out;
  kivDataIterator entries(data);
  while (const kivDataEntry* entry = entries.next()) {
    appendLine(out, entry->tag(), kivDataEntry::getTypeName(entry->getValueType()),
               [&] { return entryText(*entry); });
  }
  return out;
}
