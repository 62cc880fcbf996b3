/*
 * Keeps copies of a script thread's last errors until they are cleared.
 */
#include "CtrlThread.hxx"

void CtrlThread::clearLastError() {
  lastErrors_.clear();
}

void CtrlThread::appendLastError(const ErrClass& error) {
  lastErrors_.push_back(error);
}
