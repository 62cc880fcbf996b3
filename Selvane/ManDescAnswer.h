#ifndef SELVANE_MANDESCANSWER_H
#define SELVANE_MANDESCANSWER_H

#include "DpeVars.h"
#include "dpeAnswer.h"

// The element connection of one published element: its source time first,
// then its value. Refuses a source time older than the newest one accepted,
// so that a late delivery does not publish an older value.
class ManDescAnswer : public dpeAnswer {
 public:
  // Positions of the two connection points.
  static constexpr int STIME_POINT = 0;
  static constexpr int VALUE_POINT = 1;

  explicit ManDescAnswer(dpeDesc* desc);
  ~ManDescAnswer() override = default;

  // Adds the source-time element as the watched one.
  void addTimestamp(const CharString& name, DPE_VARS* holder);
  // The same into a holder of this object's own, of the holder type `type`:
  // for a description whose one tag shows the value.
  void addTimestamp(const CharString& name, int type);

  // Reads the element again for its description `desc`: the answer shows
  // the element as it is, so its source time becomes the newest accepted one
  // even when it is older. Hotlinks meanwhile still pass the guard.
  void reread(dpeDesc* desc);

  using dpeAnswer::hotLinkCallBack;
  void hotLinkCallBack(DpHLGroup& group) override;

  // Called with `pvssLock` held for each stored value. An older source time
  // is put back to the newest accepted one and refused with "Timestamp in the
  // past"; the connection then skips the rest of that delivery.
  void modify(DpIdentifier& id, DPE_VARS* value) override;

 private:
  DpIdentifier cid_original_stime;
  DPE_VARS m_lastTimestamp;
  DPE_VARS m_ownTimestamp;
  // Set while the answer of `reread` is awaited, and while a hotlink is
  // stored; only on the platform's dispatching thread.
  bool m_Rereading = false;
  bool m_InHotlink = false;
};

#endif
