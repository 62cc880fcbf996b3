#ifndef HARNWICK_QELPROP_H
#define HARNWICK_QELPROP_H

#include "CharString.hxx"
#include "qelLib.h"

class kivData;
class qelConn;

// One delivery of a connection's property: a reply, a read result, a value
// to write, an invalidation, a pseudo or watchdog delivery. Owned by the queue
// it is put on until its consumer deletes it; deleting it deletes its tags.
class qelProp : public iqelProp {
 public:
  qelProp(qelConn* conn, bool invalid);
  // Same connection and flag as `other`; tags are never copied.
  explicit qelProp(const qelProp& other);
  qelProp& operator=(const qelProp&) = delete;
  ~qelProp() override = default;

  iqelProp* dup() const override;
  pmapper<imapHw2Kiv*>* settings() const override;
  const char* device() const override;
  const char* property() const override;
  const char* filter() const override;
  qelConn* conn() const { return pConn; }

  // One tag per entry of `data`, in entry order. An entry that does not
  // convert is dropped, with the error line `where` + key + "$" + tag for a
  // connection -f selects. Gives the number dropped.
  int addTags(const kivData& data, const char* where);

  // The tag a mapping's key names: the key up to its first ':', after which
  // its qualifiers follow; the empty text for a null key.
  static CharString tagName(const char* key);

  // One line per tag in tag-name order: TAB, name, " <", middleware type
  // name, ">: ", the value, "\n"; a value without dump shows "****".
  CharString asciiDump() const;
  // The same lines for the entries of a data set, in entry order, with the
  // entry's value type name; an entry that does not convert shows "****".
  static CharString asciiDump(const kivData& data);

  qelConn* pConn;
};

#endif
