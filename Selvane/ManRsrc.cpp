#include "ManRsrc.h"

#include <cstring>

#include "zavolibs.h"

CharString g_rootManDpe;
int g_rootManNum = 0;
ManRsrc theRsrc;

void ManRsrc::init(int& argc, char** argv) {
  Resources::begin(argc, argv);
  while (readSection() || Resources::generalSection()) {
  }
  Resources::end(argc, argv);
  g_rootManNum = Resources::ownManId().getManNum();
  // A value is looked at again as an option name at the next index.
  for (int i = 0; i < argc - 1; ++i) {
    if (std::strcmp(argv[i], "-db") == 0) g_rootManDpe = argv[i + 1];
    if (std::strcmp(argv[i], "-cfg") == 0) g_sConfigFile = argv[i + 1];
  }
}

bool ManRsrc::readSection() {
  return false;
}
