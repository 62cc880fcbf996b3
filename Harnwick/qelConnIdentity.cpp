// What makes a connection itself: its identity text, its -f selection, its
// equality with a registered connection and its context.
#include <cstring>
#include <memory>
#include <string>

#include "ManCommon.h"
#include "QelContextFilter.h"
#include "qelConn.h"
#include "qelConnIndex.h"
#include "qelDrvRsrce.h"

namespace {

// A text that may be null as a part of an identity: absent, or marked,
// the bytes and their end, so that no two part lists give the same text.
void appendPart(std::string& identity, const char* text) {
  if (text == nullptr) {
    identity += '\0';
    return;
  }
  identity += '\1';
  identity += text;
  identity += '\0';
}

const char* textOrEmpty(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

CharString qelConn::toString(bool device, bool property) const {
  CharString text;
  if (device) {
    text += m_Device;
    if (!property) return text;
    text += "$";
  }
  if (!property) return text;
  text += m_Property;
  // The options in their order; an absent one before a present one is empty.
  const char* const options[] = {
      apmId() > 0 ? textOrEmpty(qellib_apmInfo(apmId())) : nullptr,
      m_qelContext,
      m_Cycle,
      m_OnChange != theRsrc.m_cfgOnChange ? "onChange" : nullptr,
  };
  int present = 0;
  for (int i = 0; i < 4; ++i) {
    if (options[i] != nullptr) present = i + 1;
  }
  for (int i = 0; i < present; ++i) {
    text += ":";
    text += options[i];
  }
  return text;
}

bool qelConn::hasKey() const {
  return theRsrc.filt()->refApply(toString(true, true));
}

CharString qelConn::toKey() const {
  if (!hasKey()) throw 0;
  return toString(true, true);
}

int qelConn::isConnected() const {
  return qelConnIndex::find(*this);
}

std::string qelConn::identity() const {
  // The access-control flag is not part of it.
  std::string identity;
  appendPart(identity, m_Device);
  appendPart(identity, m_Property);
  appendPart(identity, m_Cycle);
  appendPart(identity, m_qelContext);
  identity += isAsync() ? 'a' : 's';
  identity += m_OnChange ? 'c' : 'n';
  identity += std::to_string(apmId());
  return identity;
}

kivData* qelConn::hasContext() const {
  if (m_qelContext == nullptr) return nullptr;
  if (std::strchr(m_qelContext, '/') == nullptr) {
    const pmapper<qelContextFilt*>* filters = theRsrc.m_cSCFilters.get();
    const int found = filters != nullptr ? filters->n_key(m_qelContext) : -1;
    if (found < 0) throw ManException("unknown filter");
    return filters->get(found)->kiv();
  }
  auto inline_filter = std::make_unique<qelContextFilt>();
  try {
    inline_filter->init(m_qelContext);
  } catch (const CharString& reason) {
    throw ManException(reason);
  }
  return inline_filter->kiv();
}
