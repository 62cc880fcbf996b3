/*
 * Owns a call's argument expressions and walks them with one cursor kept in the list.
 */
#include "ExprList.hxx"

#include <utility>

void ExprList::append(std::unique_ptr<CtrlExpr> expr) {
  exprs_.push_back(std::move(expr));
}

CtrlExpr* ExprList::getFirst() {
  next_ = 0;
  return getNext();
}

CtrlExpr* ExprList::getNext() {
  // The cursor is not moved past the end, so every later call also gives null.
  if (next_ >= exprs_.size()) return nullptr;
  return exprs_[next_++].get();
}
