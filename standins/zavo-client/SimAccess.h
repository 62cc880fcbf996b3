#ifndef ZAVO_CLIENT_SIMACCESS_H
#define ZAVO_CLIENT_SIMACCESS_H

#include <cstdint>
#include <memory>
#include <string>

#include "apm.h"

// The library's access methods over the simulated devices: "default" (0)
// and "indexed" (1). Both fill a converted tag's device time from the
// property's stamp tag. The indexed method takes, for a mapping with
// qualifiers, the element of the received array that the first qualifier
// numbers (decimal, from 0). Each keeps a tagless copy of the property it
// was made for, enrolled with the library, which makes pseudo properties of it.
class SimAccess : public apm {
 public:
  static constexpr int DEFAULT = 0;
  static constexpr int INDEXED = 1;

  // Null for an unknown identifier.
  static const char* nameOf(int id);
  // -1 for an unknown name.
  static int idOf(const char* name);
  // A new method; null for an unknown identifier.
  static SimAccess* make(int id, const iqelProp& prop);

  SimAccess(const SimAccess& other);
  ~SimAccess() override;

  apm* dup() const override;
  void initialise() override;
  void begin(iqelProp* prop) override;
  void end(iqelProp* prop) override;
  bool validate(iqelProp* prop, bool valid, imapHw2Kiv* map) override;
  bool in(iqelProp* prop, qelTag* tag, imapHw2Kiv* map) override;
  bool out(iqelProp* prop, qelTag* tag, imapHw2Kiv* map) override;
  void monitorOn(qelHandler& handle, const imapHw2Kiv* map) override;
  void monitorOff(qelHandler& handle, const imapHw2Kiv* map) override;
  kivData* syncGet(qelHandler& handle, const imapHw2Kiv* map) override;
  void asyncGet(qelHandler& handle, const imapHw2Kiv* map) override;
  bool watchdog() override;

 private:
  SimAccess(int id, const iqelProp& prop);
  void check(const char* operation) const;
  // The element the first qualifier numbers, into the tag; false when
  // there is none.
  static bool takeElement(const iqelProp& prop, qelTag& tag, const imapHw2Kiv& map);
  static void stamp(const iqelProp& prop, qelTag& tag);
  // The device time of `ms` ms since the epoch; none beyond 32-bit seconds.
  static void stampAt(qelTag& tag, int64_t ms);

  std::string m_Device;
  std::string m_Property;
  std::unique_ptr<iqelProp> m_Template;
  // Its number in the library it was made in.
  uint64_t m_Number;
};

#endif
