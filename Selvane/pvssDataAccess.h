#ifndef SELVANE_PVSSDATAACCESS_H
#define SELVANE_PVSSDATAACCESS_H

#include "CharString.hxx"
#include "ManMapper.h"
#include "apmDataAccess.h"
#include "qelTag.h"

class ManDesc;

// The platform side of one published property: its tags, each with the
// holder its description's element connection fills. The library reads the
// holders through `get`; the main loop applies client sets through `set`.
class pvssDataAccess : public apmDataAccess {
 public:
  // Becomes the property's data access.
  explicit pvssDataAccess(qelProp* prop);
  ~pvssDataAccess() override = default;

  // True when at least one tag holds a value.
  bool hasPvssData() const;
  // Every tag's value into `out`; a tag without conversion is logged and skipped.
  void pvss2kiv(kivData* out);
  // Every tag's value from `in` into its holder; failures are logged per tag.
  // False when a tag could not be converted.
  bool kiv2pvss(const kivData& in);

  // Called by the library with `pvssLock` held. Refuses a read before the
  // element's first value with an empty `srvPropEx`.
  void get(kivData* out, const kivData* filter) override;
  // Writes the client's value into the element, with the client's time stamp
  // when the set carries one. A set with a tag that could not be converted
  // writes nothing. Then the element is read again: its own value and time
  // are served, whether the write was refused or not.
  void set(const kivData& value, const kivData& context, bool sync) override;

  // Tag name -> tag, in creation order: the time tag, then the data tag.
  pmapper<qelTag*>& tags() { return m_Tags; }

 private:
  // "device$property$tag" for the warnings.
  CharString tagText(int index) const;
  void warn(int index, const char* problem) const;
  // The write of a converted set; failures are logged.
  static void write(ManDesc& desc, const qelTag& dataTag, const qelTag& timeTag, const char* dataName);
  // Reads the element again, so that the holders show its value and time.
  static void reread(ManDesc& desc);

  pmapper<qelTag*> m_Tags;
};

#endif
