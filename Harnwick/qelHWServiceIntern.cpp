#include <memory>

#include "dpeIntern.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"
#include "qelTokens.h"

void qelHWService::hotLink2Internal(const DpIdentifier& dpId, Variable* value) {
  const std::unique_ptr<Variable> owned(value);
  const int index = theRsrc.getIndexOfHotlink(dpId);
  if (index < 0 || value == nullptr) return;
  if (theDpeIntern.key(index) == theRsrc.m_cfgRbacToken) {
    theTokens.take(*value);
    return;
  }
  // The filter element is read once, at its first value.
  theRsrc.takeSetting(index, *value);
}
