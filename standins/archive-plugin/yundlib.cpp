// The interface's out-of-line parts: one copy of each vtable and type, shared by the
// manager and the plug-in.
#include "yundlib.h"
#include "yundlib_ex.h"

iManArchive::~iManArchive() = default;

iManSettings::~iManSettings() = default;

void iManSettings::dpeName(CharString& name, const dpe_dsc*) {
  name = CharString();
}

const char* iManSettings::author() {
  return nullptr;
}

oManFile::~oManFile() = default;
oManParser::~oManParser() = default;
oManNet::~oManNet() = default;

netEx::~netEx() = default;
netConnSlowEx::~netConnSlowEx() = default;
netDebugEx::~netDebugEx() = default;
netRepeatEx::~netRepeatEx() = default;
netFileEx::~netFileEx() = default;
netConnFailEx::~netConnFailEx() = default;
netSuspendEx::~netSuspendEx() = default;
