#include "qelDev.h"

#include <memory>
#include <string>

#include "ManLog.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"

qelDev::qelDev(const char* dev) : m_Conn(false), m_stKivDev(nullptr) {
  const std::string title = std::string(dev != nullptr ? dev : "") + " device statistics";
  auto block = std::make_unique<ManLog>(title.c_str(), STYP_QELDEV, theRsrc.m_cfgStatTime, false);
  block->add("         ZAVO properties: ", CALC_LAST, SHOW_INT, false, nullptr);
  block->add("     spont HW addresses: ", CALC_LAST, SHOW_INT, false, nullptr);
  block->add("    polled HW addresses: ", CALC_LAST, SHOW_INT, false, nullptr);
  block->add("   last connection time: ", CALC_LAST, SHOW_TIME, true, nullptr);
  block->add("last disconnection time: ", CALC_LAST, SHOW_TIME, true, nullptr);
  block->add("              data sent: ", CALC_SUM, SHOW_INT, false, nullptr);
  block->add("          data received: ", CALC_SUM, SHOW_INT, false, nullptr);
  block->add("    send/receive errors: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stKivDev = block.release();
}

// The list does not own its connections: emptying it leaves them alone.
qelDev::~qelDev() {
  delete m_stKivDev;
}
