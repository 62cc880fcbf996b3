#include "qelDrvRsrce.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "ManCommon.h"
#include "ManLogLines.h"
#include "QelContextFilter.h"
#include "dpeIntern.h"

qelDrvRsrce theRsrc;
std::string g_sConfigFile;

namespace {

constexpr const char* SECTION = "ZavoClient";

// A switch value: line ends removed, trimmed, compared exactly.
CharString switchText(const CharString& value) {
  CharString text(value);
  common::trim(text);
  return text;
}

// Like the C library's decimal conversion: leading blanks and a sign, digits up
// to the first other character; nothing when no number starts the text.
bool parseNumber(const CharString& value, int64_t& number) {
  const char* text = value.c_str();
  char* end = nullptr;
  const long long parsed = std::strtoll(text, &end, 10);
  if (end == text) return false;
  number = parsed;
  return true;
}

void readMs(const CharString& value, int64_t& field) {
  int64_t number = 0;
  if (parseNumber(value, number)) field = number;
}

// 32-bit fields keep the nearest 32-bit value, as the 32-bit conversion did.
void readInt32(const CharString& value, int32_t& field) {
  int64_t number = 0;
  if (!parseNumber(value, number)) return;
  if (number > INT32_MAX) number = INT32_MAX;
  if (number < INT32_MIN) number = INT32_MIN;
  field = static_cast<int32_t>(number);
}

void readText(const CharString& value, std::optional<std::string>& field) {
  field = value.str();
}

}  // namespace

qelDrvRsrce::qelDrvRsrce()
    : m_cfgApm(true), m_cFilt(std::make_shared<const qelFilt>()), m_cQryFilt(std::make_shared<const qelFilt>()) {}

qelDrvRsrce::~qelDrvRsrce() = default;

void qelDrvRsrce::init(int& argc, char* argv[]) {
  Resources::begin(argc, argv);
  while (readSection() || Resources::generalSection()) {
  }
  g_rootManNum = Resources::ownManId().getManNum();
  setArgs(argc, argv);
  if (!g_rootManDpe) {
    log(ETYP_ANY, "qelDrvRsrce::init: can't find '-db' command line argument", true);
    return;
  }
  buildElementNames();
  for (int i = 0; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-cfg") == 0) g_sConfigFile = argv[i + 1];
  }
}

void qelDrvRsrce::buildElementNames() {
  const std::string& dp = *g_rootManDpe;
  m_cfgDpArgs = dp + ".drv_MainArgs:_original.._value";
  m_cfgDpManNum = dp + ".drv_Num:_original.._value";
  m_cfgDpQueOvf = dp + ".zavo_QueueOverflow:_original.._value";
  m_cfgKivSetMess = dp + ".zavo_KivSetMess:_original.._value";
  m_cfgRbacToken = dp + ".rbac_Token:_original.._value";
  m_cfgDpSCFilters = "ZavoClient_Filters.:_original.._value";
  m_cfgDpDT = "_Driver" + std::to_string(g_rootManNum) + ".DT:_original.._value";
  m_cfgDpSuspOnBck = "_DataManager.Backup.Status:_original.._value";
}

bool qelDrvRsrce::readSection() {
  if (!Resources::isSection(SECTION)) return false;
  while (Resources::getNextEntry() == CFG_OK) readEntry();
  return Resources::cfgState() != CFG_EOF;
}

void qelDrvRsrce::readEntry() {
  const char* key = Resources::getKeyWord().c_str();
  const CharString& value = Resources::getValue();
  const auto is = [key](const char* name) { return strcasecmp(key, name) == 0; };

  if (is("cfgKivNames")) {
    readText(value, m_cfgKivNames);
  } else if (is("cfgKivTestServ")) {
    readText(value, m_cfgKivTestServ);
  } else if (is("cfgUseRbac")) {
    m_cfgUseRbac = switchText(value) != "no";
  } else if (is("cfgAppRbac")) {
    m_cfgAppRbac = switchText(value).str();
  } else if (is("cfgTestRbac")) {
    m_cfgTestRbac = switchText(value) == "yes";
  } else if (is("cfgMinTime")) {
    readMs(value, m_cfgMinTime);
  } else if (is("cfgMaxTime")) {
    readMs(value, m_cfgMaxTime);
  } else if (is("cfgWPLockTime")) {
    readMs(value, m_cfgWPLockTime);
  } else if (is("cfgStatTime")) {
    readMs(value, m_cfgStatTime);
  } else if (is("cfgMaxRecvSz")) {
    readInt32(value, m_cfgMaxRecvSz);
  } else if (is("cfgMaxSendSz")) {
    readInt32(value, m_cfgMaxSendSz);
  } else if (is("cfgInvalidEna")) {
    m_cfgInvalidEna = switchText(value) != "no";
  } else if (is("cfgDefaultTCM")) {
    readText(value, m_cfgDefaultTCM);
  } else if (is("cfgPeriodManNum")) {
    readMs(value, m_cfgPeriodManNum);
  } else if (is("cfgMonitorOnDNSEx")) {
    m_cfgMonitorOnDNSEx = switchText(value) != "no";
  } else if (is("cfgMonitorOffOnDiscon")) {
    m_cfgMonitorOnDiscon = switchText(value) != "no";
  } else if (is("cfgOnChange")) {
    m_cfgOnChange = switchText(value) != "false";
  } else if (is("cfgSuspendOnBackup")) {
    readMs(value, m_cfgSuspOnBck);
  } else if (is("cfgKivDebugPrint")) {
    readInt32(value, m_cfgKivDebugPrint);
  } else if (!DrvRsrce::commonKeyWord()) {
    m_cfgApm.add(key, common::strdup(value.c_str()));
  }
}

bool qelDrvRsrce::gotDriverConfig() {
  return theRsrc.m_cfgDefaultTCM.has_value();
}

bool qelDrvRsrce::gotDriverDb() {
  return theRsrc.g_rootManDpe.has_value();
}

bool qelDrvRsrce::isDpeValid(const dpeIntern* entry) {
  return entry != nullptr && entry->ident != nullptr && !entry->ident->isNull();
}
