#pragma once
// Test runtime: an argument expression over a prepared variable.

#include <memory>

#include "ExprList.hxx"

class VarExpr : public CtrlExpr {
 public:
  // A reference argument: evaluates to the caller's own variable (null gives
  // an argument without a variable).
  static std::unique_ptr<VarExpr> ref(Variable* var);
  // A value argument: evaluates to a variable of its own, so writes do not
  // reach the caller.
  static std::unique_ptr<VarExpr> value(std::unique_ptr<Variable> var);

  Variable* evaluate(CtrlThread* thread) const override;

 private:
  VarExpr(Variable* var, std::unique_ptr<Variable> owned);

  Variable* var_;
  std::unique_ptr<Variable> owned_;
};
