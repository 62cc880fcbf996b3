#pragma once
// Script functions that split UTC times into calendar fields and tell
// summer-time hours from winter-time hours in the process's time zone.

#include <cstdint>

#include "BaseExternHdl.hxx"

class ChronelHdl : public BaseExternHdl {
 public:
  ChronelHdl(BaseExternHdl* nextHdl, uint32_t funcCount, const FunctionListRec fnList[])
      : BaseExternHdl(nextHdl, funcCount, fnList) {}

  // The result is the calling thread's own; it is valid until that thread's next call.
  const Variable* execute(ExecuteParamRec& param) override;

  // Moves to the first (get_first) or next argument and checks it is of
  // param_type; on failure appends the argument error to the calling thread.
  bool checkParam(ExecuteParamRec& param, Variable** varPtr, int param_type, bool get_first);

 private:
  // Functions 0 and 1: the time, or -1 after an argument error.
  int32_t parseTime(ExecuteParamRec& param, bool local);
  // Functions 2 to 5: 1 or 0, or -1 after an argument error.
  int32_t summerHour(ExecuteParamRec& param);
};

extern "C" {
__attribute__((visibility("default"))) BaseExternHdl* newExternHdl(BaseExternHdl* nextHdl);
__attribute__((visibility("default"))) const char* getVersionString();
}
