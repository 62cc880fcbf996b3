/*
 * Base hooks: start-up succeeds, writes and group reads report false, and hotLink2Internal deletes
 * the value it owns; the other hooks do nothing.
 */
#include "HWService.hxx"

HWService::~HWService() = default;

bool HWService::initialize(int, char*[]) {
  return true;
}

bool HWService::start() {
  return true;
}

void HWService::stop() {}

void HWService::workProc() {}

// A driver that does not override this has every output write reported as failed.
bool HWService::writeData(HWObject*) {
  return false;
}

void HWService::generalQuery(const DpIdentifier&, const Variable*) {}

void HWService::singleQuery(HWObject*) {}

void HWService::hotLink2Internal(const DpIdentifier&, Variable* value) {
  delete value;
}

void HWService::notifyDisableCommands(uint32_t) {}

bool HWService::groupQuery(uint32_t) {
  return false;
}
