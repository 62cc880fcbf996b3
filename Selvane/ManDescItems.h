#ifndef SELVANE_MANDESCITEMS_H
#define SELVANE_MANDESCITEMS_H

#include <memory>

#include "CharString.hxx"
#include "ManVector.h"

// The items of one description: "key=value" lines, read in order until a key
// outside the table. Each item is cut at "=" characters: the key is the first
// run of other characters, the value the second (none without one).
struct ManDescItems {
  // Reads the items; the list is left as it is.
  static ManDescItems read(const ivector<CharString>& items);

  std::unique_ptr<char[]> dpeName;   // "dpe"; null without a value
  std::unique_ptr<char[]> dpeAlias;  // "alias"; null without a value
  CharString property;               // "property"
  int direction = 0;                 // "direction": 1 "in", 2 "out", 3 "in/out"
  int valueType = -1;                // "value": middleware type
  int timeType = -1;                 // "time": middleware type
  int timeHolderType = -1;           // "time": holder type 11, 12 or 13
};

#endif
