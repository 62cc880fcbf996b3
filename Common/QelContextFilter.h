#ifndef COMMON_QELCONTEXTFILTER_H
#define COMMON_QELCONTEXTFILTER_H

#include <memory>

#include "CharString.hxx"
#include "KivVars.h"
#include "ManMapper.h"
#include "kivData.h"

// The context of a subscription: typed tag values parsed from one definition
// '<type name>/<tag>=<value type>,<value>[,<value>...][/<tag>=...]...', given
// to the middleware as kivData. A backslash before '/', '=' or ',' keeps that
// character in a name or value.
class qelContextFilt {
 public:
  qelContextFilt() = default;
  qelContextFilt(const qelContextFilt&) = delete;
  qelContextFilt& operator=(const qelContextFilt&) = delete;
  virtual ~qelContextFilt() = default;

  // Throws the text "wrong definition format" (shorter than 2 characters;
  // nothing changes), "dummy tag in the filter body" (a value type without
  // values) or "wrong data format" (a value that does not parse, an unknown
  // value type); after the last two the type name is set and no tag is left.
  // Tags of an earlier definition stay.
  void init(const CharString& definition);
  // The type name, or null.
  const char* type() const { return m_nmType.get(); }
  // A new kivData (the caller owns it) with every tag's values in definition order.
  kivData* kiv() const;
  // "Context Filter: <type>\n", then "\t<tag>: <values>\n" per tag.
  void dump(CharString& out) const;

 private:
  // Parses one '<tag>=<value type>,<values>' part; a part without '=' is skipped.
  void addTag(const char* part);

  std::unique_ptr<char[]> m_nmType;
  pmapper<kiv_vars*> m_Tags;
};

#endif
