#ifndef HARNWICK_TESTS_MONITORCALLS_H
#define HARNWICK_TESTS_MONITORCALLS_H

#include <string>
#include <vector>

#include "ZavoSim.h"

// The subscription calls the client library received, oldest first; for
// one device, or any device for "".
inline std::vector<std::string> monitorCalls(const std::string& device = "") {
  std::vector<std::string> found;
  for (const SimCall& call : ZavoSim::calls()) {
    if (!device.empty() && call.device != device) continue;
    if (call.operation == "apm::monitorOn" || call.operation == "apm::monitorOff")
      found.push_back(call.operation);
  }
  return found;
}

#endif
