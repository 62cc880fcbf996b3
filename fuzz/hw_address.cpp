// Hardware address texts: each is parsed, then mapped for one element by the
// driver's mapper over the stand-in client library. A refused address leaves
// nothing built; an accepted one is mapped exactly when it parses, and its
// removal takes everything away again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "DriverPlatform.hxx"
#include "Platform.hxx"
#include "qelConn.h"
#include "qelDev.h"
#include "qelDrvRsrce.h"
#include "qelHWAddress.h"
#include "qelHWMapper.h"
#include "tcm.h"

namespace {

DpIdentifier element() {
  static const DpIdentifier id = [] {
    DriverPlatform::reset();
    theRsrc.m_cfgDefaultTCM = "default";
    return Platform::store().addElement("A.value", DPELEMENT_INT);
  }();
  return id;
}

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = std::string(reinterpret_cast<const char*>(data), size).c_str();
  const DpIdentifier id = element();
  const bool parses = parseHWAddress(text.c_str()).has_value();
  auto mapper = std::make_unique<qelHWMapper>();
  PeriphAddr conf(CharString(text.c_str()), 1002, 2, 0);
  const bool linked = mapper->addDpPa(id, &conf);
  require(linked == (parses && text.size() >= 2));
  if (!linked) {
    require(theConn.len() == 0 && theDev.len() == 0 && tcm::live() == 0);
    require(mapper->getNumberOfHWObjects() == 0 && conf.getTransform() == nullptr);
  }
  mapper->clrDpPa(id, &conf);
  require(mapper->getNumberOfHWObjects() == 0);
  mapper.reset();
  theSubscr.clear();
  theUnsubscr.clear();
  theConn.rm();
  theDev.rm();
  require(tcm::live() == 0);
  return 0;
}
