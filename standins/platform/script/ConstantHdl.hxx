#pragma once
// Test runtime: a handler declaring one function that always returns the same
// integer, in place of the runtime's own functions at the end of a chain.

#include <cstdint>
#include <string>

#include "BaseExternHdl.hxx"
#include "IntegerVar.hxx"

class ConstantHdl : public BaseExternHdl {
 public:
  ConstantHdl(const std::string& name, int32_t value);

  const Variable* execute(ExecuteParamRec& param) override;
  const IntegerVar& result() const { return result_; }

 private:
  std::string name_;
  FunctionListRec fnList_[1];
  IntegerVar result_;
};
