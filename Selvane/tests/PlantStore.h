#ifndef SELVANE_TESTS_PLANTSTORE_H
#define SELVANE_TESTS_PLANTSTORE_H

// Plant elements to publish, in the platform stand-in's store format: values
// of several types, a record and two aliases.
inline const char* plantStore() {
  return "element Plant.level FLOAT = 2.5\n"
         "element Plant.count INT = 7\n"
         "element Plant.name TEXT = \"pump\"\n"
         "element Plant.flags DYNBIT = [true, false]\n"
         "element Plant.when TIME = 1329942200000\n"
         "element Plant.sub.setpoint FLOAT = 1.5\n"
         "alias Plant.level LevelAlias\n"
         "alias Plant.sub SubAlias\n";
}

#endif
