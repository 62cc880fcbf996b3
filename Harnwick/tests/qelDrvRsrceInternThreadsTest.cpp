/*
 * Runs the driver as a child process on the framework with its internal elements loaded from text,
 * stops it after three turns, and after the first turn writes new values into some of those
 * elements as another manager would. When the framework ends the driver, printState prints the
 * hooks called, the driver arguments, the backup flag and the filter names. The tests then match
 * these lines and the driver's log in the child output. One test includes the filter element and
 * one leaves it out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverPlatform.hxx"
#include "DriverRun.h"
#include "DynVar.hxx"
#include "IntegerVar.hxx"
#include "Platform.hxx"
#include "QelContextFilter.h"
#include "TextVar.hxx"
#include "qelDrvRsrce.h"

namespace {

// The args element starts at "-m 0x1" and the backup status at 1, so the later printed values show
// whether the writes after turn one were followed.
constexpr const char* ELEMENTS =
    "element ZavoDrv1.drv_MainArgs TEXT = \"-m 0x1\"\n"
    "element ZavoDrv1.drv_Num INT\n"
    "element ZavoDrv1.zavo_QueueOverflow BIT\n"
    "element ZavoDrv1.zavo_KivSetMess TEXT\n"
    "element ZavoDrv1.rbac_Token DYNCHAR\n"
    "element _Driver2.DT TEXT\n"
    "element _DataManager.Backup.Status INT = 1\n";
// Holds four filter texts: an empty one, "x", one whose last field is not a number, and a
// well-formed one. The test expects exactly one init error (for "Bad") and only "Good" left in the
// filter set.
constexpr const char* FILTER_ELEMENT =
    "element ZavoClient_Filters. DYNTEXT = [\"\", \"x\", \"Bad/a=long,x\", \"Good/a=long,1\"]\n";

// What the driver holds when the framework ends it.
void printState() {
  // Lists every hook the framework called, in order and separated by spaces, so tests can match
  // whole call sequences.
  std::string hooks;
  for (const std::string& hook : DriverPlatform::hookCalls()) hooks += hook + " ";
  std::printf("hooks %s\n", hooks.c_str());
  std::printf("args %s\n", theRsrc.getArgs().c_str());
  std::printf("backup %d\n", theRsrc.m_cSuspOnBck);
  const pmapper<qelContextFilt*>* filters = theRsrc.m_cSCFilters.get();
  std::string names;
  // A null filter map prints a count of -1 and no names. An empty map prints 0.
  for (int i = 0; filters != nullptr && i < filters->len(); ++i) names += std::string(" ") + filters->key(i);
  std::printf("filters %d%s\n", filters ? filters->len() : -1, names.c_str());
}

// The driver on the framework with its internal elements; after the first
// turn each connected element gets a later value.
ChildResult runWithElements(const std::string& elements) {
  // The setup lambda loads the element text, limits the run to three turns and installs a hook
  // that runs between turns. printState runs when the driver is ended.
  return runDriver(
      FULL_SECTION, {"-num", "2", "-db", "ZavoDrv1"},
      [&] {
        Platform::store().loadText(elements, "test");
        DriverPlatform::stopAfterTurns(3);
        DriverPlatform::setBetweenTurns([](uint64_t turns) {
          // Acts only between the first and second turn, so every later turn sees the new values.
          if (turns != 1) return;
          Platform::writeAsOtherManager("ZavoDrv1.drv_MainArgs", TextVar("-m 0x3 -f D$*"));
          Platform::writeAsOtherManager("_DataManager.Backup.Status", IntegerVar(0));
          DynVar other(TEXT_VAR);
          other.append(TextVar("Other/a=long,2"));
          // Writes the filter only when the element exists, so the run without FILTER_ELEMENT does
          // not write an undefined element.
          if (Platform::store().read("ZavoClient_Filters.")) {
            Platform::writeAsOtherManager("ZavoClient_Filters.", other);
          }
        });
      },
      &printState);
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one past each hit, so overlapping matches count: "aa" occurs twice in
  // "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(InternalElementsThreads, ResolvedConnectedAndFollowedOnTheFramework) {
  const ChildResult child = runWithElements(std::string(ELEMENTS) + FILTER_ELEMENT);
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  // Expects eight name lookups, each followed by setDpIdentifier, then eight ids to connect, then
  // four answers before start.
  std::string resolution = "getNumberOfDpNames ";
  for (int i = 0; i < 8; ++i) resolution += "getDpName4Query setDpIdentifier ";
  resolution += "allIdsGot getNumberOfIds2Connect ";
  for (int i = 0; i < 8; ++i) resolution += "getId2Connect ";
  resolution += "answer4DpId answer4DpId answer4DpId answer4DpId start ";
  EXPECT_TRUE(child.has("initialize " + resolution)) << child.output;
  // The first filter value let the workers go.
  EXPECT_TRUE(child.has(") KIV subscriber thread started: pid=")) << child.output;
  // Only the "Bad" entry logs an init error. The empty entry and "x" produce no such line.
  EXPECT_EQ(occurrences(child.output, "context filter init error"), 1u) << child.output;
  EXPECT_TRUE(child.has(
      ") qelDrvRsrce::answer4DpId: \"Bad/a=long,x\" context filter init error - wrong data format\n"))
      << child.output;
  EXPECT_FALSE(child.has("connection error")) << child.output;
  // The mask written as "0x3" is printed back as eight hex digits.
  EXPECT_TRUE(child.has("args -m 0x00000003 -f D$*\n")) << child.output;
  EXPECT_TRUE(child.has("backup 0\n")) << child.output;
  EXPECT_TRUE(child.has("filters 1 Good\n")) << child.output;
}

TEST(InternalElementsThreads, WorkersGoWithoutTheFilterElement) {
  const ChildResult child = runWithElements(ELEMENTS);
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  EXPECT_TRUE(
      child.has(") qelDrvRsrce::setDpIdentifier: internal DPE ZavoClient_Filters.:_original.._value "
                "connection error\n"))
      << child.output;
  EXPECT_TRUE(child.has(") KIV subscriber thread started: pid=")) << child.output;
  // Without the filter element, only three answers come before start, against four in the first
  // test.
  EXPECT_TRUE(child.has("getId2Connect answer4DpId answer4DpId answer4DpId start ")) << child.output;
  // The filter map exists but stays empty, so the count is 0 rather than -1.
  EXPECT_TRUE(child.has("filters 0\n")) << child.output;
}

}  // namespace
