#ifndef HARNWICK_QELHWADDRESS_H
#define HARNWICK_QELHWADDRESS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CharString.hxx"

class DpIdentifier;

// One tag conversion of an address: its argument and the name of its
// conversion method (none: the configured default).
struct HWAddressConversion {
  std::string argument;
  std::optional<std::string> name;
};

// The fields of a hardware address text
//   device $ property[:acquisition[:context[:cycle[:onChange[:rbac]]]]] $ tag[:qualifier...][/argument[:conversion]...]
// Every part and field is trimmed, carriage returns and line feeds are
// dropped, and a backslash before a separator keeps the separator in the field.
struct HWAddressFields {
  std::string device;
  std::string property;
  // Present when given and not empty.
  std::optional<std::string> acquisition;
  std::optional<std::string> context;
  std::optional<std::string> cycle;
  // The option field is exactly "onChange" (the on-change choice is turned) or "rbac".
  bool onChange = false;
  bool rbac = false;
  // The tag name with its qualifiers, as written.
  std::string tagKey;
  std::vector<std::string> qualifiers;
  std::vector<HWAddressConversion> conversions;
};

// The fields of `text`; none when it has not exactly three "$" parts, or its
// property or tag part is empty. A pure function of the text.
std::optional<HWAddressFields> parseHWAddress(const char* text);

// What an address's transformation type selects: the middleware value type
// and whether values come by subscription.
struct HWTransType {
  int32_t kivType;
  bool async;
};
// 1 ... 2000: asynchronous, type - 1; any other: synchronous, type - 1001
// (in 32 bits, wrapping for the lowest types).
HWTransType splitTransType(int32_t transformationType);

// "Sys=<system> Typ=<datapoint type> Dp=<datapoint> El=<element>".
CharString dpInfoText(const DpIdentifier& dpId);

#endif
