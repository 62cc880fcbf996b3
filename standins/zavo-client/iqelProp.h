#ifndef ZAVO_CLIENT_IQELPROP_H
#define ZAVO_CLIENT_IQELPROP_H

#include "ManMapper.h"
#include "imapHw2Kiv.h"
#include "qelTag.h"

// The tags of one delivery of a connection's property, as the library sees
// the driver's property record. The tag map owns its tags and key copies.
class iqelProp {
 public:
  explicit iqelProp(bool invalid = false) : kivTags(true), dpeInvalid(invalid) {}
  iqelProp(const iqelProp&) = delete;
  iqelProp& operator=(const iqelProp&) = delete;
  virtual ~iqelProp() = default;

  // A new record of the same connection and flag, without tags.
  virtual iqelProp* dup() const = 0;
  // The connection's address mappings.
  virtual pmapper<imapHw2Kiv*>* settings() const = 0;
  virtual const char* device() const = 0;
  virtual const char* property() const = 0;
  // The connection's context text; null for none.
  virtual const char* filter() const = 0;

  pmapper2<qelTag*> kivTags;
  bool dpeInvalid;
};

#endif
