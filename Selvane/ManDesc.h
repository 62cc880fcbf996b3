#ifndef SELVANE_MANDESC_H
#define SELVANE_MANDESC_H

#include "CharString.hxx"
#include "ManVector.h"
#include "dpeDesc.h"

class qelDev;
class qelProp;
class qelTag;

// One published element: a property of a device of the server library whose
// data tag and time tag show the element's value and source time.
class ManDesc : public dpeDesc {
 public:
  ManDesc() = default;
  // Ends the element connection, if it is still made.
  ~ManDesc() override;

  using dpeDesc::config;
  // Checks the items and publishes the element; throws `ManException` with
  // the reason, or the `dpeAnswerEx` of the element access. Empties `items`
  // in any case. Device, property, data access and tags stay the library's,
  // also when a later step fails.
  virtual void config(const CharString& section, ivector<CharString>& items);
  // Tells the property that the holders changed: after a hotlink (true) or a
  // read (false), counted in the statistics block.
  void update(bool hotlink) override;
  // Reads the element again: the holders and the newest accepted source time
  // become the element's, also when older (after a client set).
  void reread();
  // Ends the element connection.
  void disconnect();

  // Middleware type of a type word; -1 for none. "longlongnano" also sets
  // `nano` to 1.
  static int parseType(const char* name, int* nano);

  // Null until configured.
  const qelDev* kivDevice() const;
  const qelProp* kivProperty() const;
  // "device$property".
  CharString toString() const;

  // The index of the tag of that name (null: the empty name) in the
  // property's data access, made with `type` when there is none.
  static int tag(qelProp* prop, const char* name, int type);
  // Throws the int 0 for a bad index.
  static const qelTag* tag(qelProp* prop, int index);

 private:
  qelProp* property() const;

  int m_devId = -1;
  int m_propId = -1;
  bool m_Connected = false;
};

#endif
