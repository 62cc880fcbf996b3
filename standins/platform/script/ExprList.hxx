#pragma once
// Stand-in for the argument expressions of a script call and their list.

#include <cstddef>
#include <memory>
#include <vector>

#include "Variable.hxx"

class CtrlThread;

// One argument expression of a script call.
class CtrlExpr {
 public:
  virtual ~CtrlExpr() = default;
  // The argument's variable for the calling thread. For a reference argument
  // this is the script's own variable, so writes reach the caller. May be null.
  virtual Variable* evaluate(CtrlThread* thread) const = 0;
};

// The arguments of one call, with a cursor kept in the list.
class ExprList {
 public:
  // Takes ownership of the expression.
  void append(std::unique_ptr<CtrlExpr> expr);

  // Moves the cursor to the first argument; null when there is none.
  CtrlExpr* getFirst();
  // Moves the cursor to the next argument (the first one before any move);
  // null once past the last, and it stays there.
  CtrlExpr* getNext();

 private:
  std::vector<std::unique_ptr<CtrlExpr>> exprs_;
  size_t next_ = 0;  // index the next getNext returns
};
