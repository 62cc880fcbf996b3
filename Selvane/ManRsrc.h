#ifndef SELVANE_MANRSRC_H
#define SELVANE_MANRSRC_H

#include "CharString.hxx"
#include "Resources.hxx"

// Name of the manager's own datapoint (`-db`); empty without the option.
extern CharString g_rootManDpe;
// The manager number the platform's resources hold for this process.
extern int g_rootManNum;

// The platform's resources with Selvane's two options.
class ManRsrc : public Resources {
 public:
  // Reads the platform's options and configuration file, then `-db` and
  // `-cfg`; the arguments stay in place for the platform and the library.
  static void init(int& argc, char** argv);
  // Selvane has no section of its own in the platform's configuration file.
  static bool readSection();
};

extern ManRsrc theRsrc;

#endif
