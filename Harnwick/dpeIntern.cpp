#include "dpeIntern.h"

pmapper<dpeIntern*> theDpeIntern;

dpeIntern* findIntern(const std::string& name) {
  const int pos = theDpeIntern.n_key(name.c_str());
  return pos < 0 ? nullptr : theDpeIntern.get(pos);
}
