// A minimal script plug-in for the runtime's tests: function number N returns
// the variable of argument N, so a test sees both the number and the arguments.

#include "BaseExternHdl.hxx"

namespace {

const FunctionListRec probeFunctions[] = {
    {INTEGER_VAR, "probe_first", "(int &a, int &b)", true},
    {INTEGER_VAR, "probe_second", "(int &a, int &b)", true},
};

class ProbeHdl : public BaseExternHdl {
 public:
  using BaseExternHdl::BaseExternHdl;

  const Variable* execute(ExecuteParamRec& param) override {
    if (param.args == nullptr) return nullptr;
    CtrlExpr* expr = param.args->getFirst();
    for (int i = 0; i < param.funcNum && expr != nullptr; ++i) expr = param.args->getNext();
    return expr != nullptr ? expr->evaluate(param.thread) : nullptr;
  }
};

}  // namespace

extern "C" BaseExternHdl* newExternHdl(BaseExternHdl* nextHdl) {
  return new ProbeHdl(nextHdl, 2, probeFunctions);
}

#ifndef PROBE_WITHOUT_VERSION
extern "C" const char* getVersionString() {
  return "probe 1.0";
}
#endif
