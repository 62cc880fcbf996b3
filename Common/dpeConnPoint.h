#ifndef COMMON_DPECONNPOINT_H
#define COMMON_DPECONNPOINT_H

#include "DpIdentifier.hxx"
#include "ManVector.h"

class dpe_vars;

// One connected element of an answer object: its identifier and the caller's
// holder for its values (not owned).
struct conn_point {
  DpIdentifier id;
  dpe_vars* value;
};

// Records are found by their element's identifier, whatever holder they carry.
template <>
inline bool pvector<conn_point*>::eq(conn_point* const& a, conn_point* const& b) const {
  if (a == nullptr || b == nullptr) return a == b;
  return a->id == b->id;
}

#endif
