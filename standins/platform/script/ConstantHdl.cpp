/*
 * A handler with one function, named by the given name, that answers every call with its own
 * stored integer.
 */
#include "ConstantHdl.hxx"

ConstantHdl::ConstantHdl(const std::string& name, int32_t value)
    : BaseExternHdl(nullptr, 1, fnList_),
      name_(name),
      fnList_{{INTEGER_VAR, name_.c_str(), "()", true}},
      result_(value) {}

const Variable* ConstantHdl::execute(ExecuteParamRec&) {
  return &result_;
}
