#include "qelDev.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "HWObject.hxx"
#include "ManLog.h"
#include "QelFilter.h"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelConnIndex.h"
#include "qelDrvRsrce.h"

namespace {

bool has(int32_t mask, const mess& kind) {
  return (mask & kind.id) != 0;
}

// Rows of a connection's block.
constexpr int PROP_SPONT_ROW = 0;
constexpr int PROP_POLLED_ROW = 1;
constexpr int PROP_ERRORS_ROW = 6;

// Every tag block of the connection, with this period's rows for the tags
// the tag pattern of -f accepts; the others keep what they last received.
void showTags(qelConn& conn, const qelFilt& filter) {
  for (const auto& entry : conn.m_hwMaps) {
    const auto* mapping = static_cast<const mapHw2Kiv*>(entry.second);
    ManLog& block = *mapping->m_stKivTag;
    if (mapping->m_hwTagRef == nullptr || filter.tagApply(mapping->m_hwTagRef)) {
      block.set(mapping->m_hwDir, 0);
      block.set(mapping->m_hwArrSize, 1);
      block.set(mapping->m_dpValid, 2);
    }
    block.set(true);
    block.show();
  }
}

}  // namespace

qelDev::qelDev(const char* dev) : m_Conn(false), m_stKivDev(nullptr) {
  static const ManLog::Rows rows{
      {"         ZAVO properties: ", CALC_LAST, SHOW_INT, false, nullptr},
      {"     spont HW addresses: ", CALC_LAST, SHOW_INT, false, nullptr},
      {"    polled HW addresses: ", CALC_LAST, SHOW_INT, false, nullptr},
      {"   last connection time: ", CALC_LAST, SHOW_TIME, true, nullptr},
      {"last disconnection time: ", CALC_LAST, SHOW_TIME, true, nullptr},
      {"              data sent: ", CALC_SUM, SHOW_INT, false, nullptr},
      {"          data received: ", CALC_SUM, SHOW_INT, false, nullptr},
      {"    send/receive errors: ", CALC_SUM, SHOW_INT, false, nullptr},
  };
  const std::string title = std::string(dev != nullptr ? dev : "") + " device statistics";
  auto block = std::make_unique<ManLog>(title.c_str(), STYP_QELDEV, theRsrc.m_cfgStatTime, false, rows);
  m_stKivDev = block.release();
}

// The list does not own its connections: emptying it leaves them alone.
qelDev::~qelDev() {
  qelConnIndex::forgetDevices();
  delete m_stKivDev;
}

void qelDev::show() {
  // One mask for the whole display, however -m changes meanwhile.
  const int32_t mask = theRsrc.messCode();
  if (!has(mask, STYP_QELDEV)) return;
  struct Selected {
    qelConn* conn;
    int spont;
    int polled;
  };
  std::vector<Selected> selected;
  int spont = 0;
  int polled = 0;
  for (qelConn* conn : m_Conn) {
    if (!conn->hasKey()) continue;
    selected.push_back({conn, conn->hasConnections(srcSpont), conn->hasConnections(srcPolled)});
    spont += selected.back().spont;
    polled += selected.back().polled;
  }
  // The counts go in before the blocks are computed, so that they show this
  // period's and not the last one's.
  if (!selected.empty()) {
    m_stKivDev->set(static_cast<double>(selected.size()), 0);
    m_stKivDev->set(spont, 1);
    m_stKivDev->set(polled, 2);
  }
  if (!m_stKivDev->set(false)) return;
  if (selected.empty()) {
    m_stKivDev->reset();
    return;
  }
  for (qelConn* conn : m_Conn) conn->m_stKivProp->reset();
  double errors = 0;
  for (const Selected& entry : selected) {
    ManLog& block = *entry.conn->m_stKivProp;
    block.set(entry.spont, PROP_SPONT_ROW);
    block.set(entry.polled, PROP_POLLED_ROW);
    // A block masked out is not computed; its figures are those of an earlier period.
    if (block.set(true)) errors += std::trunc(block.value(PROP_ERRORS_ROW));
  }
  const bool onlyErrors = has(mask, STYP_QELONLYERR);
  if (onlyErrors && errors < 1) {
    m_stKivDev->reset();
    return;
  }
  m_stKivDev->show();
  if (!has(mask, STYP_QELPROP)) return;
  const std::shared_ptr<const qelFilt> filter = theRsrc.filt();
  for (const Selected& entry : selected) {
    ManLog& block = *entry.conn->m_stKivProp;
    if (onlyErrors && block.value(PROP_ERRORS_ROW) <= 0) {
      block.reset();
      continue;
    }
    block.show();
    if (has(mask, STYP_QELTAG)) showTags(*entry.conn, *filter);
  }
}
