/*
 * Tests the argument list's cursor, the difference between reference and value arguments, and how
 * a script thread keeps its errors.
 */
#include <gtest/gtest.h>

#include "CtrlThread.hxx"
#include "ExprList.hxx"
#include "IntegerVar.hxx"
#include "VarExpr.hxx"

namespace {

TEST(ExprListTest, CursorMovesThroughTheArgumentsAndStaysPastTheEnd) {
  IntegerVar a(1);
  IntegerVar b(2);
  ExprList args;
  args.append(VarExpr::ref(&a));
  args.append(VarExpr::ref(&b));

  EXPECT_EQ(args.getNext()->evaluate(nullptr), &a) << "getNext before getFirst gives the first";
  EXPECT_EQ(args.getNext()->evaluate(nullptr), &b);
  // Once the cursor is past the end it stays there, so getNext keeps giving null.
  EXPECT_EQ(args.getNext(), nullptr);
  EXPECT_EQ(args.getNext(), nullptr);
  EXPECT_EQ(args.getFirst()->evaluate(nullptr), &a) << "getFirst rewinds";
  EXPECT_EQ(args.getNext()->evaluate(nullptr), &b);
}

TEST(ExprListTest, EmptyListHasNoFirst) {
  ExprList args;
  EXPECT_EQ(args.getFirst(), nullptr);
  // On an empty list getNext also gives null at once.
  EXPECT_EQ(args.getNext(), nullptr);
}

TEST(ExprListTest, ReferenceArgumentWritesReachTheCallerValueArgumentsDoNot) {
  IntegerVar callers(5);
  auto ref = VarExpr::ref(&callers);
  // A reference argument evaluates to the caller's variable, so this write changes callers.
  static_cast<IntegerVar*>(ref->evaluate(nullptr))->setValue(6);
  EXPECT_EQ(callers.getValue(), 6);

  // A value argument owns its variable, which is created once and not per evaluation.
  auto value = VarExpr::value(std::make_unique<IntegerVar>(5));
  Variable* own = value->evaluate(nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->isA(), INTEGER_VAR);
  EXPECT_EQ(value->evaluate(nullptr), own) << "the same variable on every evaluation";

  EXPECT_EQ(VarExpr::ref(nullptr)->evaluate(nullptr), nullptr);
}

TEST(CtrlThreadTest, KeepsCopiesOfTheErrorsUntilCleared) {
  CtrlThread thread;
  {
    ErrClass error(2, 1, 75, "class", "function", "text");
    thread.appendLastError(error);
  }
  thread.appendLastError(ErrClass(1, 2, 3, "a", "b", "c"));
  ASSERT_EQ(thread.getLastErrors().size(), 2u);
  // This is the error appended first, still in order.
  EXPECT_EQ(thread.getLastErrors()[0].getErrorId(), 75);
  thread.clearLastError();
  EXPECT_TRUE(thread.getLastErrors().empty());
}

}  // namespace
