#include "dpeIntern.h"

pmapper<dpeIntern*> theDpeIntern;
