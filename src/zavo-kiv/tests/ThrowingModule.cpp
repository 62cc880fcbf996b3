// A loadable module standing for the middleware client library: built against the kiv headers
// only, it binds to the program's kiv classes when it is loaded.
#include "kivData.h"
#include "kivIOError.h"

extern "C" void throwIOError() {
  kivData details;
  details.insert("reason", "disk full");
  throw kivIOError("device", 28, "write failed", details);
}
