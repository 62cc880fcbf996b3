/*
 * Builds the service's four statistics blocks: work procedure, polling, sending and reply
 * handling. Each block takes its period from theRsrc.m_cfgStatTime at the time `makeBlocks` runs.
 * Each `add` appends a row with its calculation (rate, max, average or sum) and display form. A
 * row is addressed later by its position, so the order of the `add` calls is part of the contract
 * with the code that sets values.
 */
#include "qelDrvRsrce.h"
#include "qelHWService.h"

namespace {

std::unique_ptr<ManLog> makeBlock(const char* title, const mess& kind) {
  // All four blocks share one period, and each is owned through a unique_ptr member of the
  // service.
  return std::make_unique<ManLog>(title, kind, theRsrc.m_cfgStatTime, false);
}

}  // namespace

// The four statistics blocks, each over cfgStatTime ms; no row keeps its value.
void qelHWService::makeBlocks() {
  m_stWorkProc = makeBlock("PVSS workProc statistics", STYP_PVSSWORKPROC);
  // These eight rows are rows 0 to 7 (ENTRIES_ROW to ELEMENTS_ROW) in qelHWServiceWorkProc.cpp, so
  // inserting or moving a row shifts what workProc writes into it; workProc sets 1.0 here every
  // turn, so this row shows turns per second.
  m_stWorkProc->add("           avg numb of entries: ", CALC_RATE, SHOW_REAL, false, " [per sec]");
  // Set to 1.0 after each receiving turn, so it counts turns that processed properties per second.
  m_stWorkProc->add(" avg numb of processed entries: ", CALC_RATE, SHOW_REAL, false, " [per sec]");
  m_stWorkProc->add("    max numb of watchdog props: ", CALC_MAX, SHOW_INT, false, nullptr);
  // Takes the receive queue length that workProc sets each turn, locked or not.
  m_stWorkProc->add("max numb of props in the queue: ", CALC_MAX, SHOW_INT, false, nullptr);
  m_stWorkProc->add("           avg processing time: ", CALC_AVERAGE, SHOW_REAL, false, " [msec]");
  m_stWorkProc->add("            numb of properties: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stWorkProc->add("                  numb of tags: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stWorkProc->add("         numb of toVar entries: ", CALC_SUM, SHOW_INT, false, nullptr);

  // Each of the remaining blocks is created and filled the same way, in row order.
  m_stPoller = makeBlock("PVSS polling statistics", STYP_PVSSPOLLER);
  m_stPoller->add("        properties: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stPoller->add("              tags: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stPoller->add(" processed entries: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stPoller->add("avg execution time: ", CALC_AVERAGE, SHOW_REAL, false, " [msec]");

  m_stSender = makeBlock("PVSS sending statistics", STYP_PVSSSENDER);
  m_stSender->add("sent properties: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stSender->add("      sent tags: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stSender->add("  avg send time: ", CALC_AVERAGE, SHOW_REAL, false, " [msec]");

  // Disconnections and reconnections are sums over the period, not current states.
  m_stHandleReply = makeBlock("KIV handleReply statistics", STYP_QELREPLYHDL);
  m_stHandleReply->add("received properties: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stHandleReply->add("      received tags: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stHandleReply->add("   max receive time: ", CALC_MAX, SHOW_REAL, false, " [msec]");
  m_stHandleReply->add("   avg receive time: ", CALC_AVERAGE, SHOW_REAL, false, " [msec]");
  m_stHandleReply->add("     disconnections: ", CALC_SUM, SHOW_INT, false, nullptr);
  m_stHandleReply->add("      reconnections: ", CALC_SUM, SHOW_INT, false, nullptr);
}
