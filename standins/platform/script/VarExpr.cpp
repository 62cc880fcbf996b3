/*
 * Argument expressions that evaluate to one fixed variable: borrowed for reference arguments,
 * owned for value arguments.
 */
#include "VarExpr.hxx"

#include <utility>

VarExpr::VarExpr(Variable* var, std::unique_ptr<Variable> owned) : var_(var), owned_(std::move(owned)) {}

std::unique_ptr<VarExpr> VarExpr::ref(Variable* var) {
  return std::unique_ptr<VarExpr>(new VarExpr(var, nullptr));
}

std::unique_ptr<VarExpr> VarExpr::value(std::unique_ptr<Variable> var) {
  // The pointer is read before the move because the order in which constructor arguments are
  // evaluated is unspecified.
  Variable* raw = var.get();
  return std::unique_ptr<VarExpr>(new VarExpr(raw, std::move(var)));
}

Variable* VarExpr::evaluate(CtrlThread*) const {
  return var_;
}
