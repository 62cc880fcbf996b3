#include "qelDrvRsrce.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ManCommon.h"
#include "ManEscape.h"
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

// The values a numeric key can mean, and what it is, for the warning about any other.
struct NumberRule {
  int64_t least;
  int64_t most;
  const char* what;
};
// A period of 0 would write its statistics or its heartbeat on every turn, or retry at
// once for ever; a negative lock time is no lock.
constexpr NumberRule PERIOD = {1, INT64_MAX, "period in milliseconds"};
constexpr NumberRule LOCK_TIME = {0, INT64_MAX, "lock time in milliseconds"};
constexpr NumberRule ANY_MS = {INT64_MIN, INT64_MAX, "time in milliseconds"};
constexpr NumberRule QUEUE_BOUND = {1, INT32_MAX, "number of properties"};
constexpr NumberRule ANY_INT32 = {INT32_MIN, INT32_MAX, "32-bit number"};

// The head of a warning about a key's value: the key and the value as written, escaped.
CharString toldEntry(const char* key, const char* value) {
  return CharString("qelDrvRsrce: [ZavoClient] ") + key + " = \"" + ManEscape::forLog(value) + "\"";
}

void warnNumber(const char* key, const CharString& value, const NumberRule& rule, int64_t kept) {
  log(WTYP_ANY,
      toldEntry(key, value.c_str()) + " is no " + rule.what + "; it stays " + std::to_string(kept).c_str(),
      true);
}

// Like the C library's decimal conversion: leading blanks and a sign, digits up
// to the first other character. A text that starts with no number, a number
// beyond 64 bits or one outside the rule is told and leaves the field as it was;
// a number with text after it ("10s", "1.5e5") is taken at its digits and told.
bool readNumber(const char* key, const CharString& value, const NumberRule& rule, int64_t kept,
                int64_t& number) {
  const char* text = value.c_str();
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || parsed < rule.least || parsed > rule.most) {
    warnNumber(key, value, rule, kept);
    return false;
  }
  if (*end != '\0') {
    log(WTYP_ANY,
        toldEntry(key, text) + " has text after its number; it becomes " + std::to_string(parsed).c_str(),
        true);
  }
  number = parsed;
  return true;
}

void readMs(const char* key, const CharString& value, const NumberRule& rule, int64_t& field) {
  int64_t number = 0;
  if (readNumber(key, value, rule, field, number)) field = number;
}

void readInt32(const char* key, const CharString& value, const NumberRule& rule, int32_t& field) {
  int64_t number = 0;
  if (readNumber(key, value, rule, field, number)) field = static_cast<int32_t>(number);
}

void readText(const CharString& value, std::optional<std::string>& field) {
  field = value.str();
}

}  // namespace

qelDrvRsrce::qelDrvRsrce()
    : m_cfgApm(true),
      m_cFilt(std::make_shared<const qelFilt>()),
      m_cQryFilt(std::make_shared<const qelFilt>()) {}

qelDrvRsrce::~qelDrvRsrce() = default;

void qelDrvRsrce::init(int& argc, char* argv[]) {
  Resources::begin(argc, argv);
  while (readSection() || Resources::generalSection()) {
  }
  // A later section may set the heartbeat's period: the pair is judged once all are read.
  checkLockTime();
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

// While the work procedure is locked it skips its turns, drv_Num's heartbeat among them,
// which it looks at once a second at most: a lock as long as the heartbeat's period
// silences the driver's alive counter, and a far longer one stops every value.
void qelDrvRsrce::checkLockTime() {
  constexpr int64_t HEARTBEAT_LOOK_MS = 1000;
  const int64_t heartbeat = m_cfgPeriodManNum > HEARTBEAT_LOOK_MS ? m_cfgPeriodManNum : HEARTBEAT_LOOK_MS;
  if (m_cfgWPLockTime < heartbeat) return;
  log(WTYP_ANY,
      toldEntry("cfgWPLockTime", std::to_string(m_cfgWPLockTime).c_str()) +
          " is not below the heartbeat's period of " + std::to_string(heartbeat).c_str() +
          " ms and would silence drv_Num; it becomes " + std::to_string(DEFAULT_WP_LOCK_TIME).c_str(),
      true);
  m_cfgWPLockTime = DEFAULT_WP_LOCK_TIME;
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
    readMs("cfgMinTime", value, PERIOD, m_cfgMinTime);
  } else if (is("cfgMaxTime")) {
    readMs("cfgMaxTime", value, PERIOD, m_cfgMaxTime);
  } else if (is("cfgWPLockTime")) {
    readMs("cfgWPLockTime", value, LOCK_TIME, m_cfgWPLockTime);
  } else if (is("cfgStatTime")) {
    readMs("cfgStatTime", value, PERIOD, m_cfgStatTime);
  } else if (is("cfgMaxRecvSz")) {
    readInt32("cfgMaxRecvSz", value, QUEUE_BOUND, m_cfgMaxRecvSz);
  } else if (is("cfgMaxSendSz")) {
    readInt32("cfgMaxSendSz", value, ANY_INT32, m_cfgMaxSendSz);
  } else if (is("cfgInvalidEna")) {
    m_cfgInvalidEna = switchText(value) != "no";
  } else if (is("cfgDefaultTCM")) {
    readText(value, m_cfgDefaultTCM);
  } else if (is("cfgPeriodManNum")) {
    readMs("cfgPeriodManNum", value, PERIOD, m_cfgPeriodManNum);
  } else if (is("cfgMonitorOnDNSEx")) {
    m_cfgMonitorOnDNSEx = switchText(value) != "no";
  } else if (is("cfgMonitorOffOnDiscon")) {
    m_cfgMonitorOnDiscon = switchText(value) != "no";
  } else if (is("cfgOnChange")) {
    m_cfgOnChange = switchText(value) != "false";
  } else if (is("cfgSuspendOnBackup")) {
    readMs("cfgSuspendOnBackup", value, ANY_MS, m_cfgSuspOnBck);
  } else if (is("cfgKivDebugPrint")) {
    readInt32("cfgKivDebugPrint", value, ANY_INT32, m_cfgKivDebugPrint);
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
