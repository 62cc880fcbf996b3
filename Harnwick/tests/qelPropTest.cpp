/*
 * Checks qelProp's copy, the answers it takes from its connection, and its text dumps of a tag
 * list and of a kivData set. It then checks the initial state of a mapHw2Kiv record and that the
 * record frees what it owns. intTag fills tags with consecutive integers from 1, so a tag of three
 * values dumps as 1, 2, 3.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ManLog.h"
#include "kivData.h"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelHWObject.h"
#include "qelProp.h"

namespace {

// A tag holding `count` integers from 1 on.
qelTag* intTag(const char* name, int count) {
  auto tag = std::make_unique<qelTag>(name);
  tag->data.alloc(1002, count);
  for (int i = 0; i < count; ++i) tag->data.pInt[i] = i + 1;
  // release() hands the tag to the caller; every test passes it straight to kivTags.add.
  return tag.release();
}

TEST(qelPropTest, DupKeepsConnectionAndFlagButNoTags) {
  qelConn conn(true);
  for (bool invalid : {false, true}) {
    qelProp prop(&conn, invalid);
    prop.kivTags.add("a", intTag("a", 1));
    const std::unique_ptr<iqelProp> copy(prop.dup());
    auto* dup = dynamic_cast<qelProp*>(copy.get());
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->conn(), &conn);
    EXPECT_EQ(dup->dpeInvalid, invalid);
    // For both flag values the copy points at the same connection and keeps dpeInvalid, but starts
    // with an empty tag list.
    EXPECT_EQ(dup->kivTags.len(), 0);
  }
}

TEST(qelPropTest, AnswersForItsConnection) {
  qelConn conn(true);
  conn.m_Device = common::strdup("PS1");
  conn.m_Property = common::strdup("Acquisition");
  conn.m_qelContext = common::strdup("ctx");
  const qelProp prop(&conn, false);
  // settings() is the address of the connection's own m_hwMaps, and filter() answers with the
  // connection's m_qelContext text.
  EXPECT_EQ(prop.settings(), &conn.m_hwMaps);
  EXPECT_STREQ(prop.device(), "PS1");
  EXPECT_STREQ(prop.property(), "Acquisition");
  EXPECT_STREQ(prop.filter(), "ctx");
}

TEST(qelPropTest, DumpOfTagsInNameOrderHidesTokenAndValuesWithoutDump) {
  qelConn conn(true);
  qelProp prop(&conn, false);
  prop.kivTags.add("values", intTag("values", 3));
  prop.kivTags.add("none", new qelTag("none"));
  prop.kivTags.add("_rbac.fullToken", intTag("_rbac.fullToken", 2));
  prop.kivTags.add("Mode", intTag("Mode", 1));
  // Tags come out in byte order of their names: uppercase M before the underscore, the underscore
  // before lowercase n and v. The token and the tag holding no data both print four stars.
  EXPECT_EQ(std::string(prop.asciiDump().c_str()),
            "\tMode <int>: 1\n"
            "\t_rbac.fullToken <int>: ****\n"
            "\tnone <unk>: ****\n"
            "\tvalues <int>: 1, 2, 3\n");
  // A property with no tags dumps to an empty string.
  EXPECT_EQ(std::string(qelProp(&conn, false).asciiDump().c_str()), "");
}

TEST(qelPropTest, DumpOfDataSetShowsAnEntryThatDoesNotConvertAsStars) {
  kivData data;
  data.insert("mode", int32_t{7});
  data.newEntry("broken");
  const char* states[] = {"ON", "OFF"};
  data.insert("states", states, 2);
  const signed char token[] = {1, 2, 3};
  data.insert("_rbac.fullToken", token, 3);
  // Unlike the tag dump, entries keep their insertion order. The entry made by newEntry has type
  // null and prints stars, and the token's bytes are hidden the same way.
  EXPECT_EQ(std::string(qelProp::asciiDump(data).c_str()),
            "\tmode <Int>: 7\n"
            "\tbroken <null>: ****\n"
            "\tstates <String[]>: ON, OFF\n"
            "\t_rbac.fullToken <Byte[]>: ****\n");
  EXPECT_EQ(std::string(qelProp::asciiDump(kivData()).c_str()), "");
}

TEST(mapHw2KivTest, NewMappingIsNotYetReportedAndKeepsNullTexts) {
  pmapper<imapHw2Kiv*> maps;
  qelHWObject address;
  const mapHw2Kiv mapping(&maps, &address, nullptr, nullptr);
  // dpValid() starts at -1. The null texts passed in come back as null from dpInfo() and hwAddr(),
  // and the array size starts at 0.
  EXPECT_EQ(mapping.dpValid(), -1);
  EXPECT_EQ(mapping.hwMaps(), &maps);
  EXPECT_EQ(mapping.hwaObj(), &address);
  EXPECT_EQ(mapping.hwdObj(), nullptr);
  EXPECT_EQ(mapping.m_stKivTag, nullptr);
  EXPECT_EQ(mapping.dpInfo(), nullptr);
  EXPECT_EQ(mapping.hwAddr(), nullptr);
  EXPECT_EQ(mapping.hwArrSize(), 0);
}

// Run under LeakSanitizer: the record frees its data object, statistics
// block, texts, qualifiers, conversion methods and access-method data.
TEST(mapHw2KivTest, DestructionFreesEverythingItOwns) {
  static const int64_t period = 10000;
  // Each member set below is one the record must free; reset() runs the destructor here, so any
  // leak belongs to this test.
  auto mapping = std::make_unique<mapHw2Kiv>(nullptr, nullptr, "1.2.3.4", "PS1$Acq$current:0");
  mapping->m_hwdObj = new qelHWObject();
  mapping->m_stKivTag = new ManLog("TAG", STYP_ANY, period, false);
  mapping->m_hwTagRef = common::strdup("current");
  mapping->m_hwTagQRef.add(common::strdup("0"));
  mapping->m_apmData = new char[8]();
  mapping.reset();
}

}  // namespace
