/*
 * Tests how a qelConn forms its identity. It covers the text form from toString, and the key,
 * which exists only when the -f filter in theRsrc's arguments selects the connection. It also
 * covers the position among registered equal connections from isConnected, and the context data
 * set that hasContext builds from a named or inline filter. Connections come from the fixture's
 * unregistered and registered helpers, and each case changes fields through setText or direct
 * assignment before checking.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ConnFixture.h"
#include "QelContextFilter.h"
#include "kivData.h"
#include "qelLib.h"

namespace {

using qelConnIdentityTest = ConnFixture;

// Replaces an owned text of a connection.
void setText(char*& field, const char* text) {
  // The old text is freed with delete[] and replaced by a common::strdup copy, so the field keeps
  // owning its own allocation.
  delete[] field;
  field = common::strdup(text);
}

struct IdentityCase {
  const char* name;
  std::function<void(qelConn&)> options;
  bool device;
  bool property;
  const char* expected;
};

TEST_F(qelConnIdentityTest, IdentityTextWritesOptionsUpToTheLastPresentOne) {
  const std::string indexed = qellib_apmInfo(1);
  // Options follow the property, separated by colons, in the order acquisition, context, cycle,
  // on-change. Empty slots stand for absent options before the last present one, so a cycle alone
  // gives D$P:::C, and on-change turned off is written as onChange.
  const IdentityCase cases[] = {
      {"no options", [](qelConn&) {}, true, true, "D$P"},
      {"acquisition", [](qelConn& c) { c.m_Apm->m_Id = 1; }, true, true, "D$P:indexed"},
      {"context", [](qelConn& c) { setText(c.m_qelContext, "ctx"); }, true, true, "D$P::ctx"},
      {"cycle", [](qelConn& c) { setText(c.m_Cycle, "C"); }, true, true, "D$P:::C"},
      {"on-change", [](qelConn& c) { c.m_OnChange = false; }, true, true, "D$P::::onChange"},
      {"all", [](qelConn& c) {
         c.m_Apm->m_Id = 1;
         setText(c.m_qelContext, "ctx");
         setText(c.m_Cycle, "C");
         c.m_OnChange = false;
       }, true, true, "D$P:indexed:ctx:C:onChange"},
      {"access control is no option", [](qelConn& c) { c.m_RbacFlag = true; }, true, true, "D$P"},
      {"device only", [](qelConn& c) { setText(c.m_Cycle, "C"); }, true, false, "D"},
      {"property only", [](qelConn& c) { setText(c.m_Cycle, "C"); }, false, true, "P:::C"},
  };
  ASSERT_EQ(indexed, "indexed");
  for (const IdentityCase& test : cases) {
    const auto conn = unregistered("D", "P");
    test.options(*conn);
    // Without the property the options are dropped too, so "device only" gives D, while without
    // the device they still follow the property.
    EXPECT_EQ(std::string(conn->toString(test.device, test.property).c_str()), test.expected) << test.name;
  }
}

struct KeyCase {
  const char* filter;
  bool selected;
};

TEST_F(qelConnIdentityTest, KeyExistsOnlyForConnectionsSelectedByTheFilter) {
  // The filter must match the whole text PS1$Acq::ctx, with * standing for any run of characters,
  // none included. PS1$Acq fails because the context remains, Acq*PS1 fails by order, and a null
  // or empty filter selects the connection.
  const KeyCase cases[] = {
      {nullptr, true},     {"", true},       {"PS1$Acq::ctx", true}, {"PS1$Acq", false},
      {"PS1*", true},      {"*ctx", true},   {"PS1*Acq*ctx*", true}, {"*Status*", false},
      {"Acq*PS1", false},  {"**", true},     {"PS1**ctx", true},     {"*", true},
  };
  const auto conn = unregistered("PS1", "Acq");
  setText(conn->m_qelContext, "ctx");
  for (const KeyCase& test : cases) {
    theRsrc.setArgs(test.filter != nullptr ? ("-m 0 -f " + std::string(test.filter)).c_str() : "-m 0");
    const char* shown = test.filter != nullptr ? test.filter : "(none)";
    EXPECT_EQ(conn->hasKey(), test.selected) << shown;
    if (test.selected) {
      EXPECT_EQ(std::string(conn->toKey().c_str()), "PS1$Acq::ctx") << shown;
    } else {
      // An unselected connection has no key, and toKey throws an int.
      EXPECT_THROW(conn->toKey(), int) << shown;
    }
  }
}

struct EqualityCase {
  const char* name;
  std::function<void(qelConn&)> change;
  int expected;
};

TEST_F(qelConnIdentityTest, EqualConnectionIsFoundByEveryComparedField) {
  // Only an access-control difference still finds the registered D$P; a change in any other listed
  // field gives -1.
  const EqualityCase cases[] = {
      {"same", [](qelConn&) {}, 1},
      {"device", [](qelConn& c) { setText(c.m_Device, "X"); }, -1},
      {"property", [](qelConn& c) { setText(c.m_Property, "X"); }, -1},
      {"asynchronous", [](qelConn& c) { c.m_Async = false; }, -1},
      {"acquisition", [](qelConn& c) { c.m_Apm->m_Id = 1; }, -1},
      {"cycle", [](qelConn& c) { setText(c.m_Cycle, "C"); }, -1},
      {"context", [](qelConn& c) { setText(c.m_qelContext, "ctx"); }, -1},
      {"on-change", [](qelConn& c) { c.m_OnChange = false; }, -1},
      {"access control", [](qelConn& c) { c.m_RbacFlag = true; }, 1},
  };
  const auto first = unregistered("D", "P");
  EXPECT_EQ(first->isConnected(), -1);
  // D$Other comes first, so the match for D$P is at position 1, which shows that isConnected
  // returns a position rather than a flag.
  registered("D", "Other");
  registered("D", "P");
  for (const EqualityCase& test : cases) {
    const auto candidate = unregistered("D", "P");
    test.change(*candidate);
    EXPECT_EQ(candidate->isConnected(), test.expected) << test.name;
  }
}

struct ContextCase {
  const char* context;
  const char* tag;    // expected in the data set, null: no data set
  const char* error;  // expected failure text, null: none
};

TEST_F(qelConnIdentityTest, ContextDataSetFromNamedOrInlineFilter) {
  auto named = std::make_unique<qelContextFilt>();
  named->init("BEAM/user=string,LHC");
  theRsrc.m_cSCFilters = std::make_unique<pmapper<qelContextFilt*>>();
  theRsrc.m_cSCFilters->add("BEAM", named.release());
  const ContextCase cases[] = {
      {nullptr, nullptr, nullptr},
      {"BEAM", "user", nullptr},
      {"OTHER", nullptr, "unknown filter"},
      {"CYCLE/bp=long,7", "bp", nullptr},
      {"CYCLE/bp=long", nullptr, "dummy tag in the filter body"},
      {"CYCLE/bp=nothing,7", nullptr, "wrong data format"},
  };
  for (const ContextCase& test : cases) {
    const auto conn = unregistered("D", "P");
    setText(conn->m_qelContext, test.context);
    const char* shown = test.context != nullptr ? test.context : "(none)";
    if (test.error != nullptr) {
      try {
        // Reached only if hasContext returns instead of throwing; the delete frees any data set it
        // made.
        delete conn->hasContext();
        ADD_FAILURE() << shown;
      } catch (const ManException& failure) {
        EXPECT_STREQ(failure.mess(), test.error) << shown;
      }
      continue;
    }
    const std::unique_ptr<kivData> data(conn->hasContext());
    if (test.tag == nullptr) {
      EXPECT_EQ(data, nullptr) << shown;
    } else {
      ASSERT_NE(data, nullptr) << shown;
      EXPECT_TRUE(data->contains(test.tag)) << shown;
    }
  }
  // The filters are dropped so that later tests see none.
  theRsrc.m_cSCFilters.reset();
}

}  // namespace
