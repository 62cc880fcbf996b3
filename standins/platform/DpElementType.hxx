// Stand-in for the platform's datapoint element types (0 .. 50). The datapoint store
// keeps values for the plain and list types and their array forms; the others are
// named so that tables indexed by element type have all their rows.
#pragma once

#include <cstdint>

#include "VariableType.hxx"

enum DpElementType : int32_t {
  DPELEMENT_NOELEMENT = 0,
  DPELEMENT_RECORD = 1,
  DPELEMENT_ARRAY = 2,
  DPELEMENT_DYNCHAR = 3,
  DPELEMENT_DYNUINT = 4,
  DPELEMENT_DYNINT = 5,
  DPELEMENT_DYNFLOAT = 6,
  DPELEMENT_DYNBIT = 7,
  DPELEMENT_DYN32BIT = 8,
  DPELEMENT_DYNTEXT = 9,
  DPELEMENT_DYNTIME = 10,
  DPELEMENT_CHARARRAY = 11,
  DPELEMENT_UINTARRAY = 12,
  DPELEMENT_INTARRAY = 13,
  DPELEMENT_FLOATARRAY = 14,
  DPELEMENT_BITARRAY = 15,
  DPELEMENT_32BITARRAY = 16,
  DPELEMENT_TEXTARRAY = 17,
  DPELEMENT_TIMEARRAY = 18,
  DPELEMENT_CHAR = 19,
  DPELEMENT_UINT = 20,
  DPELEMENT_INT = 21,
  DPELEMENT_FLOAT = 22,
  DPELEMENT_BIT = 23,
  DPELEMENT_32BIT = 24,
  DPELEMENT_TEXT = 25,
  DPELEMENT_TIME = 26,
  DPELEMENT_DPID = 27,
  DPELEMENT_NOVALUE = 28,
  DPELEMENT_DYNDPID = 29,
  DPELEMENT_DYNCHARARRAY = 30,
  DPELEMENT_DYNUINTARRAY = 31,
  DPELEMENT_DYNINTARRAY = 32,
  DPELEMENT_DYNFLOATARRAY = 33,
  DPELEMENT_DYNBITARRAY = 34,
  DPELEMENT_DYN32BITARRAY = 35,
  DPELEMENT_DYNTEXTARRAY = 36,
  DPELEMENT_DYNTIMEARRAY = 37,
  DPELEMENT_DPIDARRAY = 38,
  DPELEMENT_DYNDPIDARRAY = 39,
  DPELEMENT_TYPEREFERENCE = 40,
  DPELEMENT_LANGTEXT = 41,
  DPELEMENT_DYNLANGTEXT = 42,
  DPELEMENT_LANGTEXTARRAY = 43,
  DPELEMENT_DYNLANGTEXTARRAY = 44,
  DPELEMENT_BLOB = 45,
  DPELEMENT_DYNBLOB = 46,
  DPELEMENT_BLOBARRAY = 47,
  DPELEMENT_DYNBLOBARRAY = 48,
  DPELEMENT_64BIT = 49,
  DPELEMENT_DYN64BIT = 50,
};

// Number of element types.
constexpr int32_t DPELEMENT_COUNT = 51;

// The value type the store keeps for an element type; NOTYPE_VAR for the types it
// does not carry (records, patterns, identifiers, blobs, ...).
VariableType valueTypeOf(DpElementType type);

// The name of an element type without its prefix ("INT", "DYNTEXT", ...), null for a
// number outside 0 .. 50; and back (false for an unknown name).
const char* elementTypeName(DpElementType type);
bool elementTypeOfName(const char* name, DpElementType& type);
