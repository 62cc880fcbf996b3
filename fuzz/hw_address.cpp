// Hardware address texts: each is parsed, then mapped by the driver's mapper
// over the stand-in client library for three elements in turn, whose types,
// transformations and directions the first byte mixes; the rest is the text.
// A refused address leaves nothing built; an accepted one is mapped exactly
// when it parses, a later element only with the first one's transformation
// and dynamic kind (another direction is only a warning), and the removals
// take everything away again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "DriverPlatform.hxx"
#include "ErrHdl.hxx"
#include "Platform.hxx"
#include "ZavoSim.h"
#include "qelConn.h"
#include "qelDev.h"
#include "qelDrvRsrce.h"
#include "qelHWAddress.h"
#include "qelHWMapper.h"
#include "tcm.h"

namespace {

struct Element {
  DpIdentifier id;
  bool dynamic;
};

constexpr size_t MAPPINGS = 3;
constexpr int32_t TRANSFORMATION = 1002;
constexpr int32_t OTHER_TRANSFORMATION = 1003;
constexpr uint8_t INPUT = 2;
constexpr uint8_t OUTPUT = 1;

const std::array<Element, 4>& elements() {
  static const std::array<Element, 4> made = [] {
    DriverPlatform::reset();
    theRsrc.m_cfgDefaultTCM = "default";
    return std::array<Element, 4>{{{Platform::store().addElement("A.int", DPELEMENT_INT), false},
                                   {Platform::store().addElement("A.float", DPELEMENT_FLOAT), false},
                                   {Platform::store().addElement("A.list", DPELEMENT_DYNINT), true},
                                   {Platform::store().addElement("A.text", DPELEMENT_TEXT), false}}};
  }();
  return made;
}

void require(bool condition) {
  if (!condition) std::abort();
}

// Mapping k of the plan: its element, transformation type and direction.
struct Mapping {
  const Element& element;
  int32_t transformation;
  uint8_t direction;
};

Mapping planned(uint8_t plan, size_t k) {
  const bool otherTransformation = k > 0 && (plan >> (3 + k)) & 1;
  const bool otherDirection = k > 0 && (plan >> (5 + k)) & 1;
  return {elements()[(plan + k) % elements().size()],
          otherTransformation ? OTHER_TRANSFORMATION : TRANSFORMATION, otherDirection ? OUTPUT : INPUT};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t plan = data[0];
  const std::string text = std::string(reinterpret_cast<const char*>(data) + 1, size - 1).c_str();
  const bool parses = parseHWAddress(text.c_str()).has_value();
  auto mapper = std::make_unique<qelHWMapper>();
  std::array<std::unique_ptr<PeriphAddr>, MAPPINGS> confs;
  bool firstLinked = false;
  for (size_t k = 0; k < MAPPINGS; ++k) {
    const Mapping mapping = planned(plan, k);
    confs[k] =
        std::make_unique<PeriphAddr>(CharString(text.c_str()), mapping.transformation, mapping.direction, 0);
    const bool linked = mapper->addDpPa(mapping.element.id, confs[k].get());
    require((confs[k]->getTransform() != nullptr) == linked);
    if (k == 0) {
      require(linked == (parses && text.size() >= 2));
      firstLinked = linked;
    } else {
      const Mapping first = planned(plan, 0);
      require(linked == (firstLinked && mapping.transformation == first.transformation &&
                         mapping.element.dynamic == first.element.dynamic));
    }
    if (!firstLinked) {
      require(theConn.len() == 0 && theDev.len() == 0 && tcm::live() == 0);
      require(mapper->getNumberOfHWObjects() == 0);
    } else {
      require(theConn.len() == 1 && mapper->getNumberOfHWObjects() == 1);
    }
  }
  for (size_t k = 0; k < MAPPINGS; ++k) mapper->clrDpPa(planned(plan, k).element.id, confs[k].get());
  require(mapper->getNumberOfHWObjects() == 0);
  mapper.reset();
  theSubscr.clear();
  theUnsubscr.clear();
  theConn.rm();
  theDev.rm();
  require(tcm::live() == 0);
  // The stand-ins' records would grow across inputs and hide a leak of one input.
  DriverPlatform::clearRecords();
  ErrHdl::reset();
  ZavoSim::reset();
  return 0;
}
