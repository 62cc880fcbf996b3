#ifndef COMMON_DPEDESC_H
#define COMMON_DPEDESC_H

#include "CharString.hxx"
#include "ManVector.h"

class dpeAnswer;

// A published datapoint element, or group of elements, of a manager. The
// datapoint access reads and writes its elements through its answer object
// and tells it through `update` when new values have been stored.
class dpeDesc {
 public:
  dpeDesc() = default;
  dpeDesc(const dpeDesc&) = delete;
  dpeDesc& operator=(const dpeDesc&) = delete;
  // Frees the texts and deletes the answer object.
  virtual ~dpeDesc();

  // Takes the description's section of the configuration file; nothing here.
  virtual void config(CharString& section, ivector<CharString>& items);
  // Takes the values just stored into the holders: after a hotlink (true) or
  // after a get (false). Failures are raised as `srvPropEx`.
  virtual void update(bool hotlink) = 0;
  // A copy of the description; none here.
  virtual dpeDesc* dup();

 protected:
  friend class dpeAnswer;

  char* m_dpeName = nullptr;          // array new; the element, or what follows the alias
  char* m_dpeAlias = nullptr;         // array new
  dpeAnswer* m_pConnAnswer = nullptr;
};

#endif
