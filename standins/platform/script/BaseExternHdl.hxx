#pragma once
// Stand-in for the platform's control-script extension interface: what a
// script plug-in derives from and what the script runtime hands it per call.
// Simplification: a handler does not own the next one in the chain; the
// runtime that built the chain deletes every handler.

#include <cstdint>

#include "ExprList.hxx"
#include "Variable.hxx"

class CtrlThread;

// One function a handler declares to the script language.
struct FunctionListRec {
  VariableType retType;
  const char* name;
  const char* paramList;  // shown to script authors, e.g. "(long &time)"
  bool threadCallPossible;
};

// What the runtime passes for one script call.
struct ExecuteParamRec {
  int funcNum = 0;               // index into the handler's function table
  ExprList* args = nullptr;      // null when the call has no argument list
  CtrlThread* thread = nullptr;  // the calling script thread
};

class BaseExternHdl {
 public:
  // The function table must outlive the handler (plug-ins pass a static one).
  BaseExternHdl(BaseExternHdl* nextHdl, uint32_t funcCount, const FunctionListRec fnList[]);
  BaseExternHdl(const BaseExternHdl&) = delete;
  BaseExternHdl& operator=(const BaseExternHdl&) = delete;

  // First slot: the runtime calls it for every script call of one of the
  // handler's functions; the result stays owned by the handler.
  virtual const Variable* execute(ExecuteParamRec& param) = 0;
  virtual ~BaseExternHdl();

  BaseExternHdl* getNext() const { return nextHdl_; }
  uint32_t getFuncCount() const { return funcCount_; }
  const FunctionListRec* getFnList() const { return fnList_; }

  // Number of the function called `name` in this handler's own table, or -1.
  int findFunction(const char* name) const;

 private:
  BaseExternHdl* nextHdl_;
  uint32_t funcCount_;
  const FunctionListRec* fnList_;
};

// Entry points a plug-in exports with C linkage.
extern "C" {
typedef BaseExternHdl* (*NewExternHdlFunc)(BaseExternHdl* nextHdl);
typedef const char* (*GetVersionStringFunc)();
}
