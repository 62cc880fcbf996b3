/*
 * Maps element types to names through one table indexed by type number, searches that table for
 * the reverse direction, and maps the plain types and their dyn and array forms to the value type
 * the store keeps.
 */
#include "DpElementType.hxx"

#include <cstring>

namespace {
// Indexed by element type.
const char* const kNames[DPELEMENT_COUNT] = {
    "NOELEMENT",     "RECORD",       "ARRAY",        "DYNCHAR",       "DYNUINT",
    "DYNINT",        "DYNFLOAT",     "DYNBIT",       "DYN32BIT",      "DYNTEXT",
    "DYNTIME",       "CHARARRAY",    "UINTARRAY",    "INTARRAY",      "FLOATARRAY",
    "BITARRAY",      "32BITARRAY",   "TEXTARRAY",    "TIMEARRAY",     "CHAR",
    "UINT",          "INT",          "FLOAT",        "BIT",           "32BIT",
    "TEXT",          "TIME",         "DPID",         "NOVALUE",       "DYNDPID",
    "DYNCHARARRAY",  "DYNUINTARRAY", "DYNINTARRAY",  "DYNFLOATARRAY", "DYNBITARRAY",
    "DYN32BITARRAY", "DYNTEXTARRAY", "DYNTIMEARRAY", "DPIDARRAY",     "DYNDPIDARRAY",
    "TYPEREFERENCE", "LANGTEXT",     "DYNLANGTEXT",  "LANGTEXTARRAY", "DYNLANGTEXTARRAY",
    "BLOB",          "DYNBLOB",      "BLOBARRAY",    "DYNBLOBARRAY",  "64BIT",
    "DYN64BIT"};
}  // namespace

const char* elementTypeName(DpElementType type) {
  // Numbers outside 0 .. 50 give null rather than reading past the table.
  return type >= 0 && type < DPELEMENT_COUNT ? kNames[type] : nullptr;
}

bool elementTypeOfName(const char* name, DpElementType& type) {
  // This is a linear search over all 51 names. The first exact, case-sensitive match wins, and
  // `type` is left unchanged when none matches.
  for (int32_t i = 0; i < DPELEMENT_COUNT; ++i) {
    if (strcmp(kNames[i], name) == 0) {
      type = static_cast<DpElementType>(i);
      return true;
    }
  }
  return false;
}

VariableType valueTypeOf(DpElementType type) {
  switch (type) {
    case DPELEMENT_CHAR:
      return CHAR_VAR;
    case DPELEMENT_UINT:
      return UINTEGER_VAR;
    case DPELEMENT_INT:
      return INTEGER_VAR;
    case DPELEMENT_FLOAT:
      return FLOAT_VAR;
    case DPELEMENT_BIT:
      return BIT_VAR;
    case DPELEMENT_TEXT:
      return TEXT_VAR;
    case DPELEMENT_TIME:
      return TIME_VAR;
    // An array form maps to the same list value type as its dyn form; for example, INTARRAY (13)
    // and DYNINT (5) both give DYNINTEGER_VAR.
    case DPELEMENT_DYNCHAR:
    case DPELEMENT_CHARARRAY:
      return DYNCHAR_VAR;
    case DPELEMENT_DYNUINT:
    case DPELEMENT_UINTARRAY:
      return DYNUINTEGER_VAR;
    case DPELEMENT_DYNINT:
    case DPELEMENT_INTARRAY:
      return DYNINTEGER_VAR;
    case DPELEMENT_DYNFLOAT:
    case DPELEMENT_FLOATARRAY:
      return DYNFLOAT_VAR;
    case DPELEMENT_DYNBIT:
    case DPELEMENT_BITARRAY:
      return DYNBIT_VAR;
    case DPELEMENT_DYNTEXT:
    case DPELEMENT_TEXTARRAY:
      return DYNTEXT_VAR;
    case DPELEMENT_DYNTIME:
    case DPELEMENT_TIMEARRAY:
      return DYNTIME_VAR;
    // Records, identifiers, the 32-bit and 64-bit types, language texts, blobs and the nested list
    // forms all land here.
    default:
      return NOTYPE_VAR;
  }
}
