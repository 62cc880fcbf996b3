// Stand-in for the platform's datapoint identifier: system, datapoint, element,
// config, detail, attribute and datapoint type numbers.
//
// The store numbers its own things (see DpStore.hxx); config and attribute numbers of
// the `_original` config are the constants below.
#pragma once

#include <cstdint>

enum DpConfigNr : int32_t { DPCONFIGNR_NOCONFIGNR = 0, DPCONFIGNR_ORIGINAL = 1 };
enum DpAttributeNr : int32_t {
  DPATTRIBUTE_NONE = 0,
  DPATTRIBUTE_VALUE = 1,  // _value
  DPATTRIBUTE_STIME = 2,  // _stime, the source time
};

class DpIdentifier {
 public:
  DpIdentifier() = default;

  int32_t getSystem() const { return system_; }
  int32_t getDp() const { return dp_; }
  int32_t getEl() const { return element_; }
  int32_t getConfig() const { return config_; }
  int32_t getDetail() const { return detail_; }
  int32_t getAttr() const { return attribute_; }
  int32_t getDpType() const { return dpType_; }

  void setSystem(int32_t value) { system_ = value; }
  void setDp(int32_t value) { dp_ = value; }
  void setEl(int32_t value) { element_ = value; }
  void setConfig(int32_t value) { config_ = value; }
  void setDetail(int32_t value) { detail_ = value; }
  void setAttr(int32_t value) { attribute_ = value; }
  void setDpType(int32_t value) { dpType_ = value; }

  // True when all seven numbers are 0 (an identifier the platform did not fill).
  bool isNull() const;

  friend bool operator==(const DpIdentifier& a, const DpIdentifier& b);
  friend bool operator!=(const DpIdentifier& a, const DpIdentifier& b) { return !(a == b); }

 private:
  int32_t system_ = 0;
  int32_t dp_ = 0;
  int32_t element_ = 0;
  int32_t config_ = 0;
  int32_t detail_ = 0;
  int32_t attribute_ = 0;
  int32_t dpType_ = 0;
};
