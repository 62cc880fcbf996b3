/*
 * Checks how the mapper links an element to its address. Each grammar case starts fresh, adds one
 * element, captures the log, and compares the connection and mapping it made through describe. For
 * a refused address, the case checks that no object, transformation, connection, device or
 * conversion object is left behind. Further tests cover the add and remove log lines under -m and
 * -f, the error-handler record for an element without a type, and a failed acquisition-method
 * creation.
 */
#include <gtest/gtest.h>

#include <string>

#include "HWMapperFixture.h"
#include "LoggedLine.h"
#include "qelTrans.h"
#include "tcm.h"

namespace {

using qelHWMapperTest = HWMapperFixture;

// A null C string is shown as "-".
std::string text(const char* value) {
  return value != nullptr ? value : "-";
}

// What an address became: its connection, mapping and object.
std::string describe(const qelHWObject& hw) {
  const qelConn& conn = *hw.m_pConn;
  const mapHw2Kiv& map = *hw.m_pMapper;
  std::string result = text(conn.m_Device) + "$" + text(conn.m_Property) + (conn.isAsync() ? " async" : " sync") +
                       " apm=" + std::to_string(conn.m_Apm->m_Id) + " ctx=" + text(conn.m_qelContext) +
                       " cyc=" + text(conn.m_Cycle) + " onChange=" + (conn.m_OnChange ? "1" : "0") +
                       " rbac=" + (conn.m_RbacFlag ? "1" : "0") + " tag=" + text(map.m_hwTagRef) + " q=[";
  for (int i = 0; i < map.m_hwTagQRef.len(); ++i) result += (i > 0 ? "," : "") + std::string(map.m_hwTagQRef[i]);
  result += "] tcm=[";
  for (int i = 0; i < map.m_Tcms.len(); ++i) {
    // Each conversion shows as argument:id, for example "arg:1" for a "plain" conversion.
    result += (i > 0 ? " " : "") + std::string(map.m_Tcms[i]->argument()) + ":" + std::to_string(map.m_Tcms[i]->id());
  }
  return result + "] type=" + std::to_string(static_cast<int32_t>(map.m_hwTrType)) +
         " count=" + std::to_string(map.m_hwArrSize);
}

TEST_F(qelHWMapperTest, AddressGrammarAndMessages) {
  // The description every mapping stores for the element's id. Every case links the same element
  // "A.i1".
  const std::string info = "Sys=1 Typ=1 Dp=1 El=1";
  const struct {
    const char* address;
    int32_t transformation;
    const char* line;       // empty: nothing logged
    const char* described;  // null: refused
  } cases[] = {
      {"D$P$tg", 1002, "",
       "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[] type=1001 count=1"},
      {"D$P$tg", 2002, "", "D$P sync apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[] type=1001 count=1"},
      {"D$P:indexed:ctx:C:onChange:rbac$tg:q1:q2/arg:plain", 1003, "",
       "D$P async apm=1 ctx=ctx cyc=C onChange=0 rbac=1 tag=tg:q1:q2 q=[q1,q2] tcm=[arg:1] type=1002 count=1"},
      {"D$P:bogus$tg", 1002, "qelConn::Mapper - invalid APM on Sys=1 Typ=1 Dp=1 El=1",
       "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[] type=1001 count=1"},
      {"D$P$tg/arg", 1002, "",
       "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[arg:0] type=1001 count=1"},
      {"D$P$tg/arg:bogus/x:plain", 1002, "qelConn::Mapper - invalid TCM qualifier in 'Sys=1 Typ=1 Dp=1 El=1'",
       "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[x:1] type=1001 count=1"},
      {"D$P$t//x:plain", 1002, "",
       "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=t q=[] tcm=[:0 x:1] type=1001 count=1"},
      {"D$P::::onchange$tg", 1002, "",
       "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[] type=1001 count=1"},
      {"D$P$t$", 1002, "", "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=t q=[] tcm=[] type=1001 count=1"},
      {"$P$t", 1002, "", "$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=t q=[] tcm=[] type=1001 count=1"},
      {"D\\$X$P$t", 1002, "",
       "D$X$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=t q=[] tcm=[] type=1001 count=1"},
      {"D$P$a\\:b", 1002, "",
       "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=a\\:b q=[] tcm=[] type=1001 count=1"},
      {"D$P$tg", 0, "", "D$P sync apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[] type=-1001 count=1"},
      {"D$P$tg", 1010, "", "D$P async apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[] type=1009 count=1"},
      {"D$P$tg", 2010, "", "D$P sync apm=0 ctx=- cyc=- onChange=1 rbac=0 tag=tg q=[] tcm=[] type=1009 count=1"},
      {"D$P$tg", 1001, "qelHWMapper::addDpPa on D$P$tg - unknown transformation type", nullptr},
      {"D$P$tg", 2001, "qelHWMapper::addDpPa on D$P$tg - unknown transformation type", nullptr},
      {"D$P", 1002, "qelHWMapper::addDpPa on D$P - wrong HWAddress", nullptr},
      {"D$P$ ", 1002, "qelHWMapper::addDpPa on D$P$  - wrong HWAddress", nullptr},
      {"D$$t", 1002, "qelHWMapper::addDpPa on D$$t - wrong HWAddress", nullptr},
      {"D$P$t/x:plain$X", 1002, "qelHWMapper::addDpPa on D$P$t/x:plain$X - wrong HWAddress", nullptr},
      {"x", 1002, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.transformation));
    fresh();
    PeriphAddr* conf = config(c.address, c.transformation);
    bool linked = false;
    const std::string logged = printed([&] { linked = add("A.i1", conf); });
    expectLogged(logged, c.line);
    const qelHWObject* hw = object(c.address);
    // A refusal must leave nothing behind, including no live conversion objects.
    if (c.described == nullptr) {
      EXPECT_FALSE(linked);
      EXPECT_EQ(hw, nullptr);
      EXPECT_EQ(conf->getTransform(), nullptr);
      EXPECT_EQ(theConn.len(), 0);
      EXPECT_EQ(theDev.len(), 0);
      EXPECT_EQ(tcm::live(), 0);
      continue;
    }
    EXPECT_TRUE(linked);
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(describe(*hw), c.described);
    const auto* trans = dynamic_cast<const qelTrans*>(conf->getTransform());
    ASSERT_NE(trans, nullptr);
    // The element's transformation converts with exactly the object's mapping.
    EXPECT_EQ(trans->m_hwMap, hw->m_pMapper);
    EXPECT_EQ(std::string(hw->m_pMapper->m_dpInfo), info);
    EXPECT_EQ(hw->getType(), static_cast<int32_t>(hw->m_pMapper->m_hwTrType));
    EXPECT_TRUE(linked && qelHWMapperTest::linked(*hw->m_pConn, hw->m_pMapper));
    // One subscription is made per added address, for synchronous connections too.
    EXPECT_EQ(theSubscr.len(), 1);
  }
}

// The lines of an address added and removed follow -m and -f.
TEST_F(qelHWMapperTest, AddAndRemoveLinesFollowMaskAndFilter) {
  // The lines are written only when the mask has 0x2 set and a filter, if given, matches device D.
  const struct {
    const char* args;
    bool written;
  } cases[] = {{"-m 0x2", true}, {"-m 0x2 -f D$*", true}, {"-m 0x2 -f E$*", false}, {"-m 0x1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    fresh();
    theRsrc.setArgs(c.args);
    PeriphAddr* conf = config("D$P$tg", 1002);
    const std::string added = printed([&] { EXPECT_TRUE(add("A.i1", conf)); });
    const std::string removed = printed([&] { clr("A.i1", conf); });
    expectLogged(added, c.written ? "qelHWMapper::addDpPa called on D$P$tg" : "");
    expectLogged(removed, c.written ? "qelHWMapper::clrDpPa called on D$P$tg" : "");
  }
}

TEST_F(qelHWMapperTest, ElementWithoutTypeIsReportedToTheErrorHandler) {
  // Makes the element-type lookup fail for "A.i1". The add is refused with a single error record
  // and no connection.
  Platform::failElementType("A.i1");
  EXPECT_FALSE(add("A.i1", config("D$P$tg", 1002)));
  const std::vector<ErrClass> errors = ErrHdl::records();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].getPriority(), 1);
  EXPECT_EQ(errors[0].getErrorType(), 1);
  EXPECT_EQ(errors[0].getErrorId(), 54);
  EXPECT_EQ(errors[0].getNote1(), "qelHWMapper::addDpPa");
  EXPECT_EQ(errors[0].getNote2(), "D$P$tg: Can't get DPE element type");
  EXPECT_EQ(theConn.len(), 0);
}

// A connection is never left without its acquisition method.
TEST_F(qelHWMapperTest, AcquisitionMethodThatCannotBeMadeRefusesTheAddress) {
  // Creating the acquisition method fails once. Its reason must be logged before the refusal line,
  // and nothing is kept.
  ZavoSim::failOperation("qellib_apmCreate", "D", SimFailure::Ex, "no memory", 1);
  PeriphAddr* conf = config("D$P$tg/a:plain", 1002);
  const std::string logged = printed([&] { EXPECT_FALSE(add("A.i1", conf)); });
  const size_t reason = logged.find("D$P - no memory\n");
  const size_t refusal = logged.find(
      "qelHWMapper::addDpPa on D$P$tg/a:plain - the client library made no acquisition object, address "
      "refused\n");
  EXPECT_NE(reason, std::string::npos) << logged;
  EXPECT_NE(refusal, std::string::npos) << logged;
  EXPECT_LT(reason, refusal);
  EXPECT_EQ(theConn.len(), 0);
  EXPECT_EQ(tcm::live(), 0);
  EXPECT_EQ(mapper_->getNumberOfHWObjects(), 0u);

  // Making it again for a further element fails without harm: the method stays.
  EXPECT_TRUE(add("A.i1", conf));
  ASSERT_EQ(theConn.len(), 1);
  const apm* method = theConn[0]->m_Apm;
  // A failure on an existing connection only logs the reason. The element still links and the
  // count becomes 2.
  ZavoSim::failOperation("qellib_apmCreate", "D", SimFailure::Ex, "no memory", 1);
  const std::string again = printed([&] { EXPECT_TRUE(add("A.i2", config("D$P$tg/a:plain", 1002))); });
  EXPECT_NE(again.find("D$P - no memory\n"), std::string::npos) << again;
  EXPECT_EQ(theConn[0]->m_Apm, method);
  EXPECT_EQ(object("D$P$tg/a:plain")->m_pMapper->m_hwArrSize, 2);
}

}  // namespace
