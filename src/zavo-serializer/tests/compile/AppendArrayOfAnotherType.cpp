// Must not compile: unsigned elements have no array entry type.
#include "Serializer.h"

void appendUnsigned(Zavo::Serializer::Serializer& s) {
  const unsigned long elements[] = {1, 2};
  s.appendArray("unsigned", elements, 2);
}
