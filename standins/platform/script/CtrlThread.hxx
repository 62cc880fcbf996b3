#pragma once
// Stand-in for a running script thread, as far as extension handlers touch
// it: its list of last errors, which the script reads after a call.

#include <vector>

#include "ErrClass.hxx"

class CtrlThread {
 public:
  void clearLastError();
  // Keeps a copy of the error.
  void appendLastError(const ErrClass& error);

  const std::vector<ErrClass>& getLastErrors() const { return lastErrors_; }

 private:
  std::vector<ErrClass> lastErrors_;
};
