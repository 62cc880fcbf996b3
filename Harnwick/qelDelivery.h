#ifndef HARNWICK_QELDELIVERY_H
#define HARNWICK_QELDELIVERY_H

#include <optional>

#include "CharString.hxx"

class apm;
class mapHw2Kiv;
class qelConn;
class qelHWObject;
class qelProp;
class qelTag;

// What a receiving turn of the work procedure counts.
struct qelDeliveryCounts {
  int mappings = 0;  // mappings for which a tag was found
  int elements = 0;  // elements handed to the platform
};

// Hands one received property to the platform: the connection's access
// method converts its tags for each mapping, and each element learns its
// value or that it is invalid. Main thread, pvssLock held by the caller. A
// failure of one mapping is reported and the others go on.
class qelDelivery {
 public:
  qelDelivery(qelProp& prop, qelDeliveryCounts& counts);
  qelDelivery(const qelDelivery&) = delete;
  qelDelivery& operator=(const qelDelivery&) = delete;

  void run();

 private:
  void mapping(mapHw2Kiv& map, const char* key);
  // The tag was invalid as it came.
  void invalidTag(mapHw2Kiv& map);
  // The access method took the tag as valid.
  void validTag(mapHw2Kiv& map, const qelTag& tag);
  // The access method cleared the tag's validity.
  void clearedTag(mapHw2Kiv& map);
  // With cfgInvalidEna the address object goes to the platform as its own
  // value, with the invalid bit.
  static void sendInvalid(mapHw2Kiv& map);
  // The failure line, when `told`, for a selected connection (with the
  // property's text form), and both error rows.
  void failed(const CharString& text, bool told, bool withProperty);
  void debugLine(const CharString& line);
  // The key text when -f selects the connection.
  const std::optional<CharString>& selectedKey();

  qelProp& m_Prop;
  qelConn& m_Conn;
  apm& m_Apm;
  qelDeliveryCounts& m_Counts;
  bool m_KeyBuilt = false;
  std::optional<CharString> m_Key;
  // Collected while the category ITYP_WORKPROC_KIV is on for a selected connection.
  std::optional<CharString> m_Debug;
};

#endif
