/*
 * Begins the platform's resource reading, lets the platform read every configuration section, ends
 * it, then keeps the manager number and the words after -db, -author and -lib in the root globals.
 */
#include "ManRsrc.h"

#include <cstring>

#include "ManGlobals.h"
#include "Resources.hxx"

void ManRsrc::init(int& argc, char** argv) {
  Resources::begin(argc, argv);
  while (readSection() || Resources::generalSection()) {
  }
  Resources::end(argc, argv);
  g_rootManNum = Resources::getManNum();
  for (int i = 0; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-db") == 0) {
      g_rootManDpe = argv[i + 1];
    } else if (std::strcmp(argv[i], "-author") == 0) {
      g_rootAuthor = argv[i + 1];
    } else if (std::strcmp(argv[i], "-lib") == 0) {
      g_rootLibrary = argv[i + 1];
    }
  }
}

bool ManRsrc::readSection() {
  return false;
}
