// Mirelow's resources: the platform's command line and configuration file, then
// Mirelow's own options "-db", "-author" and "-lib".
#pragma once

class ManRsrc {
 public:
  // The platform's resources (Mirelow has no section of its own), the manager
  // number, then the options: each compared exactly, a later one winning, the last
  // argument never taken as an option.
  static void init(int& argc, char** argv);
  // The reader of Mirelow's own section of the platform's configuration file: it
  // has none, so every section is the platform's.
  static bool readSection();
};
