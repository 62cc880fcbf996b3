/*
 * Tests the runtime against the probe plug-in, whose function number N returns argument N. The
 * tests check version reading, chaining, dispatch by name, refusal of a missing name, and refusal
 * of a missing library or entry point. The plug-in paths come from the PROBE_PLUGIN macros.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ConstantHdl.hxx"
#include "CtrlExternRuntime.hxx"
#include "CtrlThread.hxx"
#include "IntegerVar.hxx"
#include "VarExpr.hxx"

namespace {

// Both arguments are references, so a call's result can be compared with the addresses of a and b.
struct TwoArgs {
  IntegerVar a{1};
  IntegerVar b{2};
  ExprList list;
  TwoArgs() {
    list.append(VarExpr::ref(&a));
    list.append(VarExpr::ref(&b));
  }
};

TEST(CtrlExternRuntimeTest, LoadReadsTheVersionAndCallsReachTheNamedFunction) {
  CtrlExternRuntime runtime;
  BaseExternHdl& probe = runtime.load(PROBE_PLUGIN);
  EXPECT_EQ(runtime.versionOf(0), "probe 1.0");
  EXPECT_EQ(runtime.head(), &probe);
  EXPECT_EQ(probe.getNext(), nullptr);
  // probe_second is the second entry of the plug-in's table, so its number is 1.
  EXPECT_EQ(probe.findFunction("probe_second"), 1);
  EXPECT_EQ(probe.findFunction("missing"), -1);

  TwoArgs args;
  CtrlThread thread;
  EXPECT_EQ(runtime.call("probe_first", &args.list, thread), &args.a);
  EXPECT_EQ(runtime.call("probe_second", &args.list, thread), &args.b);
  // With a null argument list the probe has nothing to return.
  EXPECT_EQ(runtime.call("probe_first", nullptr, thread), nullptr);
  EXPECT_THROW(runtime.call("missing", &args.list, thread), std::runtime_error);
}

TEST(CtrlExternRuntimeTest, EachHandlerIsChainedInFrontOfThePreviousHead) {
  auto builtIns = std::make_unique<ConstantHdl>("builtin_answer", 42);
  // The raw pointer is taken before ownership moves into the runtime.
  ConstantHdl* builtIn = builtIns.get();
  CtrlExternRuntime runtime(std::move(builtIns));
  BaseExternHdl& first = runtime.load(PROBE_PLUGIN);
  // Loading the same library twice makes a second handler, which goes in front of the first.
  BaseExternHdl& second = runtime.load(PROBE_PLUGIN);

  EXPECT_EQ(runtime.head(), &second);
  EXPECT_EQ(second.getNext(), &first);
  EXPECT_EQ(first.getNext(), builtIn);
  CtrlThread thread;
  EXPECT_EQ(runtime.call("builtin_answer", nullptr, thread), &builtIn->result());
}

TEST(CtrlExternRuntimeTest, MissingLibraryOrEntryPointIsRefused) {
  CtrlExternRuntime runtime;
  EXPECT_THROW(runtime.load("/nonexistent/libnothing.so"), std::runtime_error);
  // This build lacks getVersionString, and nothing is chained, so head stays null.
  EXPECT_THROW(runtime.load(PROBE_PLUGIN_UNVERSIONED), std::runtime_error);
  EXPECT_EQ(runtime.head(), nullptr);
}

}  // namespace
