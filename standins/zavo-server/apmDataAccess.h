// Stand-in for the middleware server library's data-access interface: the
// object through which the library reads a property for its clients and
// hands out the client sets queued for it.
#pragma once

#include "qelServer.h"

class apmDataAccess {
 public:
  explicit apmDataAccess(qelProp* prop) : m_Prop(prop) {}
  virtual ~apmDataAccess() = default;
  apmDataAccess(const apmDataAccess&) = delete;
  apmDataAccess& operator=(const apmDataAccess&) = delete;

  // Fills `out` with the property's value for a read or for the subscribers
  // of an update; the library calls it with `pvssLock` held. The base fills
  // nothing: with an output it throws `srvPropEx`.
  virtual void get(kivData* out, const kivData* filter);
  // Applies one client set; the base refuses it with `srvPropEx`.
  virtual void set(const kivData& value, const kivData& context, bool sync);
  // Whether a client's filter names data of this property; the base accepts all.
  virtual bool resolve(const kivData* filter);
  // Whether an update goes to a subscriber with this filter; the base passes all.
  virtual bool filter(const kivData& data, const kivData* filter);

  qelProp* prop() const { return m_Prop; }

  // The next queued client set, handed out once; false when none waits.
  static bool has_set(qelProp*& prop, const qelProp::kiv_set*& request);
  // The oldest handed-out set of `prop` is done; its client gets the answer.
  static void eof_set(qelProp* prop);

 private:
  qelProp* m_Prop;
};
