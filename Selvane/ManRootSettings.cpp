#include <memory>

#include "LogMask.h"
#include "ManCommon.h"
#include "ManDescStat.h"
#include "ManRoot.h"
#include "ManRsrc.h"
#include "ManSettingsAnswer.h"
#include "SelvaneEvents.h"
#include "zavolibs.h"

namespace {

CharString settingPath(const char* name) {
  return ManRoot::dpeGetPath((CharString("Settings.") + name + ":_original.._value").c_str());
}

CharString readText(const char* name) {
  return dpeAnswer::dpeGetTextValue(settingPath(name));
}

int readInt(const char* name) {
  return dpeAnswer::dpeGetIntValue(settingPath(name));
}

// A new copy of the text, null for the empty one; the old copy goes after.
void replaceTagName(char*& destination, const CharString& text) {
  char* copy = common::strdup(text);
  delete[] destination;
  destination = copy;
}

}  // namespace

CharString ManRoot::dpeGetPath(const char* element) {
  return g_rootManDpe + "." + element;
}

bool ManRoot::dpeGetSettings() {
  try {
    DpIdentifier id;
    // The platform would only tell that the empty name does not exist.
    if (g_rootManDpe.isEmpty()) throw dpeAnswerEx("No manager datapoint: the option -db is missing");
    dpeAnswer::dpeExists(g_rootManDpe, id);
    g_manConfigPath = Resources::getProjDir() + readText("man_ConfigPath");
    g_manNumPeriod = readInt("man_NumPeriod");
    g_manLockDataPeriod = readInt("man_LockDataPeriod");
    g_manMaxAsyncUpdates = readInt("man_MaxAsyncUpdates");
    g_zavoNames = readText("zavo_Names");
    g_zavoServer = readText("zavo_Server");
    replaceTagName(g_zavoDataTagName, readText("zavo_DataTagName"));
    replaceTagName(g_zavoTimeTagName, readText("zavo_TimeTagName"));
    int32_t mask = g_logShowStatistics;
    if (parseLogMask(readText("log_ShowStatistics"), mask)) g_logShowStatistics = mask;
    g_logInTimePeriod = readInt("log_InTimePeriod");
    g_zavoRbac = readText("zavo_Policy");
  } catch (const dpeAnswerEx& ex) {
    log(ETYP_ANY, EV_DPE_ACCESS, ex.mess(), true);
    return false;
  }
  if (g_zavoRbac.len() > 1) {
    try {
      g_zavoClass = readText("zavo_Class");
    } catch (const dpeAnswerEx& ex) {
      log(WTYP_ANY, ex.mess(), true);
    }
  }
  return true;
}

bool ManRoot::connectSettings() {
  try {
    auto* settings = new ManSettingsAnswer;
    m_dpConnSettings = settings;
    settings->add(settingPath("man_LockDataPeriod"), g_manLockDataPeriod);
    settings->add(settingPath("man_MaxAsyncUpdates"), g_manMaxAsyncUpdates);
    settings->add(settingPath("log_InTimePeriod"), g_logInTimePeriod);
    settings->connect();

    m_logSettings = std::make_unique<ManDescStat>();
    auto* logConnection = new dpeAnswer(m_logSettings.get());
    m_logSettings->own(logConnection);
    logConnection->add(settingPath("log_ShowStatistics"), m_logSettings->data());
    logConnection->connect();
  } catch (const dpeAnswerEx& ex) {
    log(ETYP_ANY, EV_DPE_CONNECTION, CharString(ex.mess()) + ", DPE connection failed", true);
    return false;
  }
  return true;
}

void ManRoot::writeBackLogOptions() {
  const CharString options = zavolibsGetArgs();
  if (options.isEmpty()) return;
  try {
    dpeAnswer::dpeSetValue(settingPath("log_ShowStatistics"), options.c_str());
  } catch (const dpeAnswerEx& ex) {
    log(ETYP_ANY, EV_DPE_ACCESS, ex.mess(), true);
  }
}

void ManRoot::dpeSetNum(bool force) {
  if (!force) {
    if (s_Exit || s_Stop) return;
    const int64_t sinceLastWrite = timeLongLong() - m_lastNumWrite;
    // A clock set back makes the counter due rather than stall it.
    if (sinceLastWrite >= 0 && sinceLastWrite < g_manNumPeriod) return;
  }
  try {
    dpeAnswer::dpeSetValue(dpeGetPath("Settings.man_Num:_original.._value"), g_rootManNum);
    m_lastNumWrite = timeLongLong();
  } catch (const dpeAnswerEx& ex) {
    log(ETYP_ANY, EV_DPE_ACCESS, ex.mess(), true);
  }
}

bool ManRoot::parse() {
  dpeSetNum(false);
  return true;
}
