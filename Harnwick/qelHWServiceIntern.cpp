#include <memory>

#include "qelDrvRsrce.h"
#include "qelHWService.h"

void qelHWService::hotLink2Internal(const DpIdentifier& dpId, Variable* value) {
  const std::unique_ptr<Variable> owned(value);
  const int index = theRsrc.getIndexOfHotlink(dpId);
  if (index < 0 || value == nullptr) return;
  // Users' tokens (rbac_Token) are not taken; the filter element is read once,
  // at its first value.
  theRsrc.takeSetting(index, *value);
}
