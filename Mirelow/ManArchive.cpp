#include "ManArchive.h"

#include <algorithm>
#include <string>
#include <utility>

#include "DpElementType.hxx"
#include "ManClock.h"
#include "ManConfigItem.h"
#include "ManElements.h"
#include "ManEscape.h"
#include "ManFileConfig.h"
#include "ManFiles.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManRoot.h"
#include "ManSettingWarning.h"
#include "ManTimeText.h"
#include "Manager.hxx"
#include "Resources.hxx"
#include "dpeAnswer.h"

namespace {

// Holder type codes of the settings.
constexpr int BIT = 1;
constexpr int INT = 3;
constexpr int FLOAT = 7;
constexpr int TEXT = 16;

// Operation modes written on the archive's commands 10, 20 and 100; 0 before any.
constexpr int32_t OPERATION_RANGE = 210;
constexpr int32_t OPERATION_CONTINUOUS = 220;
constexpr int32_t OPERATION_HOLD = 200;

// The field of the record their "dpe" item started that an item's key fills; null for a
// key that is none of a record's.
CharString dpe_dsc::*recordField(const CharString& key) {
  static const std::pair<const char*, CharString dpe_dsc::*> fields[] = {
      {"alias", &dpe_dsc::alias},
      {"name", &dpe_dsc::name},
      {"description", &dpe_dsc::description},
      {"hierarchy", &dpe_dsc::hierarchy},
      {"format", &dpe_dsc::format},
  };
  for (const auto& [known, field] : fields) {
    if (key == known) return field;
  }
  return nullptr;
}

// Reference times at or below this are unset (12 hours after the epoch).
constexpr int64_t UNSET_TIME = 43200;

std::vector<int64_t> readTimes(const CharString& path) {
  ivector<time_t> values;
  dpeAnswer::dpeGetDynTimeValue(path, values);
  std::vector<int64_t> times;
  for (int i = 0; i < values.len(); ++i) times.push_back(values.get(i));
  return times;
}

}  // namespace

ManArchive::ManArchive(const CharString& section) : m_SettingsDp(g_rootManDpe + section) {
  name = section;
}

ManArchive::~ManArchive() {
  if (dpeArchAnswer) dpeArchAnswer->disconnect();
  if (dpeModeAnswer) dpeModeAnswer->disconnect();
}

CharString ManArchive::dpeGetPath(const char* element) const {
  return ManElements::path(m_SettingsDp, element);
}

CharString ManArchive::archivePath(const char* element) const {
  return ManElements::path(name, element);
}

void ManArchive::connect() {
  auto answer = std::make_unique<ManLiveAnswer<ManArchive>>(*this);
  answer->follow(dpeGetPath("Settings.arch_DataPath"), TEXT, &setDataPath);
  answer->follow(dpeGetPath("Settings.arch_MaxCpuUsage"), FLOAT, &setMaxCpuUsage);
  answer->follow(dpeGetPath("Settings.sql_Period"), INT, &setSqlPeriod);
  answer->follow(dpeGetPath("Settings.sql_AlwaysUsePeriod"), BIT, &setAlwaysUsePeriod);
  answer->follow(dpeGetPath("Settings.sql_MaxDpeNumber"), INT, &setMaxDpeNumber);
  answer->follow(dpeGetPath("State.st_CommandIn"), INT, &setCommandIn);
  answer->follow(archivePath("state"), INT, &setOnlineValue);
  answer->follow(archivePath("action.fileSwitch.progress"), INT, &setFileSwitchProgress);
  answer->follow(archivePath("size.maxDpElGet"), INT, &setMaxDpElGet);
  answer->follow(archivePath("size.maxValuesGet"), INT, &setMaxValuesGet);
  answer->connect();
  dpeArchAnswer = std::move(answer);
  followOperationMode();
  const CharString maxDpeNumber = dpeGetPath("Settings.sql_MaxDpeNumber");
  dpeAnswer::dpeSetValue(maxDpeNumber, dpeAnswer::dpeGetIntValue(maxDpeNumber));
  dpeAnswer::dpeSetValue(dpeGetPath("State.st_StateOut"), static_cast<int>(ST_STARTED));
}

// Written, never read: followed where it exists only to tell an operator's value
// apart. Without it only the commands that write it fail; a connect of it that the
// platform refuses or never answers leaves it unfollowed likewise, with a warning. On
// its own: a change of it is no report of the settings above (nor of the value
// archive's state), so the value held at start is read once.
void ManArchive::followOperationMode() {
  const CharString path = dpeGetPath("Settings.arch_OperationMode");
  auto mode = std::make_unique<ManLiveAnswer<ManArchive>>(*this);
  try {
    mode->follow(path, INT, &checkOperationMode);
  } catch (const dpeAnswerEx&) {
    return;
  }
  try {
    mode->connect();
  } catch (const dpeAnswerEx& ex) {
    // Never answered, it may still be made: the platform must not keep the object.
    mode->disconnect();
    log(WTYP_ANY, name + " Settings.arch_OperationMode is not followed: " + ManEscape::forLog(ex.mess()),
        false);
    return;
  }
  dpeModeAnswer = std::move(mode);
  try {
    tellOperationMode(dpeAnswer::dpeGetIntValue(path));
  } catch (const dpeAnswerEx& ex) {
    log(WTYP_ANY, name + " Settings.arch_OperationMode is not read: " + ManEscape::forLog(ex.mess()), false);
  }
}

// The folder is made as it is named; one that cannot hold files is told with the
// system's reason: otherwise only each query's failed file would show it, and then the
// stop as a meaningless request.
void ManArchive::setDataPath(ManArchive& archive, const dpe_vars& value) {
  const CharString text = ManElements::text(value);
  CharString path = text;
  if (!ManFiles::startsWithSeparator(path)) path = Resources::getProjDir() + path;
  archive.dataPath = path;
  ManFiles::makeDirectory(path.str());
  const std::string problem = ManFiles::cannotHoldFiles(path.str());
  if (problem.empty()) {
    archive.m_Warnings.accepted("Settings.arch_DataPath");
    return;
  }
  const CharString folder = path == text ? CharString() : "(" + ManEscape::forLog(path) + ") ";
  archive.m_Warnings.warn(archive.name, "Settings.arch_DataPath", ManEscape::forLog(text),
                          folder + "cannot hold the plug-in's files: " + problem.c_str());
}

// A share of the time spent querying: above 0 it gives the pause after a query, and
// nothing above 1 is left to pause.
void ManArchive::setMaxCpuUsage(ManArchive& archive, const dpe_vars& value) {
  const double share = ManElements::real(value);
  if (!(share > 0 && share <= 1)) {
    archive.m_Warnings.warn(archive.name, "Settings.arch_MaxCpuUsage", ManSettingWarning::number(share),
                            "is not a share of time above 0 and up to 1 and is refused; it stays " +
                                ManSettingWarning::number(archive.m_MaxCpuUsage));
    return;
  }
  archive.m_Warnings.accepted("Settings.arch_MaxCpuUsage");
  archive.m_MaxCpuUsage = share;
}

// A negative step would read ranges that end before they start; 0 is a step of a
// second (split by time) or a range each second (continuous mode).
void ManArchive::setSqlPeriod(ManArchive& archive, const dpe_vars& value) {
  const int32_t period = ManElements::integer(value);
  if (period < 0) {
    archive.m_Warnings.warn(
        archive.name, "Settings.sql_Period", ManSettingWarning::number(int64_t{period}),
        "is negative and is refused; it stays " + ManSettingWarning::number(int64_t{archive.m_SqlPeriod}));
    return;
  }
  archive.m_Warnings.accepted("Settings.sql_Period");
  archive.m_SqlPeriod = period;
}

void ManArchive::checkOperationMode(ManArchive& archive, const dpe_vars& value) {
  archive.tellOperationMode(ManElements::integer(value));
}

void ManArchive::tellOperationMode(int32_t mode) {
  if (mode == 0 || mode == OPERATION_RANGE || mode == OPERATION_CONTINUOUS || mode == OPERATION_HOLD) {
    m_Warnings.accepted("Settings.arch_OperationMode");
    return;
  }
  m_Warnings.warn(name, "Settings.arch_OperationMode", ManSettingWarning::number(int64_t{mode}),
                  "is no operation mode and changes nothing: the commands in State.st_CommandIn set it");
}

void ManArchive::setAlwaysUsePeriod(ManArchive& archive, const dpe_vars& value) {
  archive.m_AlwaysUsePeriod = ManElements::bit(value);
}

// Below 1 no query could name a DPE: the cycle would stop the manager as a
// meaningless request.
void ManArchive::setMaxDpeNumber(ManArchive& archive, const dpe_vars& value) {
  const int32_t number = ManElements::integer(value);
  if (number < 1) {
    archive.m_Warnings.warn(archive.name, "Settings.sql_MaxDpeNumber",
                            ManSettingWarning::number(int64_t{number}),
                            "is no number of DPEs per query and is refused; it stays " +
                                ManSettingWarning::number(int64_t{archive.m_MaxDpeNumber}));
    return;
  }
  archive.m_Warnings.accepted("Settings.sql_MaxDpeNumber");
  archive.m_MaxDpeNumber = number;
}

void ManArchive::setCommandIn(ManArchive& archive, const dpe_vars& value) {
  archive.m_CommandIn = ManElements::integer(value);
}

// Only an on-line report lifts an off-line archive to 1000: a report of 0 leaves it
// off-line. Written without waiting, as this runs inside a hotlink.
void ManArchive::setOnlineValue(ManArchive& archive, const dpe_vars& value) {
  archive.m_OnlineValue = ManElements::integer(value);
  if (archive.m_OnlineValue == 1 && archive.m_State == ST_SUSPENDED) {
    archive.m_State = ST_ONLINE;
    ManElements::writeCodeNoWait(archive.dpeGetPath("State.st_StateOut"), ST_ONLINE);
  }
}

void ManArchive::setFileSwitchProgress(ManArchive& archive, const dpe_vars& value) {
  archive.m_FileSwitchProgress = ManElements::integer(value);
}

void ManArchive::setMaxDpElGet(ManArchive& archive, const dpe_vars& value) {
  archive.m_MaxDpElGet = ManElements::integer(value);
}

void ManArchive::setMaxValuesGet(ManArchive& archive, const dpe_vars& value) {
  archive.m_MaxValuesGet = ManElements::integer(value);
}

int ManArchive::configure(pvector<CharString*>& lines, int& index, const std::vector<int>& fileLines) {
  dpes.clear();
  dpe_dsc* current = nullptr;
  // The file line of each record's "dpe" item.
  std::vector<int> recordLines;
  try {
    for (;;) {
      const int at = index;
      const CharString line = ManFileConfig::getItem(lines, index);
      const int fileLine = at < static_cast<int>(fileLines.size()) ? fileLines[at] : 0;
      if (line.len() <= 1) continue;
      const ManConfigItem::Item item = ManConfigItem::split(line);
      if (item.key.isEmpty()) continue;
      if (item.key == "dpe") {
        dpes.push_back(std::make_unique<dpe_dsc>());
        current = dpes.back().get();
        current->dpe = item.value;
        recordLines.push_back(fileLine);
      } else if (CharString dpe_dsc::*const field = recordField(item.key)) {
        // Before any "dpe" item there is no record to describe.
        if (current == nullptr) {
          tellKeyBeforeRecord(line, fileLine);
          continue;
        }
        // An empty alias keeps the default.
        if (field == &dpe_dsc::alias && item.value.isEmpty()) continue;
        current->*field = item.value;
      } else {
        tellUnknownKey(line);
      }
    }
  } catch (int) {
    // A section line or the end of the file ends the items.
  }
  for (size_t i = 0; i < dpes.size(); ++i) checkRecord(*dpes[i], recordLines[i]);
  return static_cast<int>(dpes.size());
}

// A misspelt key would leave its record without what it meant to give, or, for "dpe",
// the archive without the record.
void ManArchive::tellUnknownKey(const CharString& line) const {
  log(WTYP_ANY,
      ManEscape::forLog(theRoot->configPath()) + " [" + ManEscape::forLog(name) + "]: no known key in \"" +
          ManEscape::forLog(line) + "\": the line is ignored",
      false);
}

// Meant for a record, it gives none what it says: the author may think it does.
void ManArchive::tellKeyBeforeRecord(const CharString& line, int fileLine) const {
  log(WTYP_ANY,
      ManEscape::forLog(place(fileLine)) + ": no record yet for \"" + ManEscape::forLog(line) +
          "\" (a record starts at a \"dpe\" item): the line is ignored",
      false);
}

CharString ManArchive::place(int fileLine) const {
  return theRoot->configPath() + ":" + std::to_string(fileLine).c_str() + " [" + name + "]";
}

void ManArchive::checkRecord(dpe_dsc& record, int fileLine) const {
  const CharString dpeName = ManRoot::recordDpeName(record);
  // Looked up, the empty name would be told as one that does not exist, naming nothing.
  if (dpeName.isEmpty())
    throw ManException(place(fileLine) +
                       ": the record's \"dpe\" item is empty and it has no alias: it names no DPE");
  if (!ManConfigItem::fitsQuery(dpeName)) throw ManException(dpeName + " has wrong DPE name");
  DpIdentifier id;
  try {
    dpeAnswer::dpeExists(dpeName, id);
  } catch (const dpeAnswerEx& ex) {
    throw ManException(ex.mess());
  }
  DpElementType type = DPELEMENT_NOELEMENT;
  if (!Manager::getElementType(id, type) || type < 2) throw dpeAnswerEx(dpeName + " has wrong DPE data type");
  if (record.name.isEmpty()) throw ManException(dpeName + " has wrong variable name");
  if (record.format == "pvss") {
    const ManConfigItem::NumberFormat format = ManConfigItem::platformFormat(Manager::dpGetFormat(id));
    record.format = format.format;
    record.kind = format.kind;
    record.width = format.width;
  }
}

void ManArchive::event(const mess& kind, int32_t code, const CharString& text) {
  if (code != 0) ManElements::writeCode(dpeGetPath("State.ev_MessageOut"), code);
  log(kind, text, false);
}

void ManArchive::setState(int32_t state, bool check) {
  if (check && !online(false)) return;
  if (state == m_State) return;
  dpeAnswer::dpeSetValue(dpeGetPath("State.st_StateOut"), static_cast<int>(state));
  m_State = state;
}

bool ManArchive::online(bool force) {
  const bool on = m_OnlineValue == 1;
  if (force || m_OnlineValue != m_PrevOnline) {
    if (on) {
      event(ITYP_ANY, EV_CLEAR, name + " entered on-line state");
    } else {
      event(ETYP_ANY, EV_ARCHIVE, name + " left on-line state");
    }
    if (force) m_State = ST_FORCE;
    setState(on ? ST_ONLINE : ST_SUSPENDED, false);
  }
  m_PrevOnline = m_OnlineValue;
  return on;
}

void ManArchive::command() {
  const int32_t command = m_CommandIn;
  if (command == m_Mode) return;
  bool refsRead = false;
  switch (command) {
    case CMD_RANGE:
    case CMD_CONTINUOUS:
      dpeAnswer::dpeSetValue(dpeGetPath("Settings.arch_OperationMode"),
                             command == CMD_RANGE ? OPERATION_RANGE : OPERATION_CONTINUOUS);
      refsRead = dpeGetRefs(true);
      setState(refsRead ? ST_READY : ST_SUSPENDED, true);
      break;
    case CMD_OFFLINE:
      setState(ST_SUSPENDED, true);
      break;
    case CMD_DROP_QUEUE:
      theRoot->dropQueued(*this);
      setState(ST_FINISHED, true);
      break;
    case CMD_HOLD:
      dpeAnswer::dpeSetValue(dpeGetPath("Settings.arch_OperationMode"), OPERATION_HOLD);
      setState(ST_FINISHED, true);
      break;
    case 0:
      break;
    default:
      ManSettingWarning::warn(name, "State.st_CommandIn", ManSettingWarning::number(int64_t{command}),
                              "is no command; the archive is not gathered");
      break;
  }
  m_Mode = command;
  // The references are compared as stored: in memory they may never have been read,
  // or an end the operator wrote since would be overwritten. A range command that
  // could not read them leaves them alone.
  if (!refsRead) {
    if (command == CMD_RANGE || command == CMD_CONTINUOUS) return;
    readRefTimes();
  }
  if (m_LastRefEnd - m_LastRefStart <= 0) {
    if (m_LastRefEnd < m_LastRefStart) {
      ManSettingWarning::warn(name, "Settings.arch_LastRefEnd", ManTimeText::seconds(m_LastRefEnd),
                              "is before Settings.arch_LastRefStart " + ManTimeText::seconds(m_LastRefStart) +
                                  "; it is set to the start: the range is empty");
    }
    m_LastRefEnd = m_LastRefStart;
    writeRefEnd();
    if (m_Mode == CMD_RANGE) setState(ST_FINISHED, true);
  }
}

void ManArchive::restart() {
  writeResumeIndex(-1);
}

bool ManArchive::dpeGetRefs(bool refresh) {
  try {
    if (refresh) readRefs();
    const std::vector<int64_t> oldStarts = m_FileStarts;
    const std::vector<int64_t> oldEnds = m_FileEnds;
    m_FileStarts = readTimes(archivePath("files.startTime"));
    m_FileEnds = readTimes(archivePath("files.endTime"));
    if (m_FileStarts.size() != m_FileEnds.size()) return false;
    return (m_FileStarts == oldStarts) == (m_FileEnds == oldEnds);
  } catch (const dpeAnswerEx& ex) {
    event(ETYP_ANY, EV_DATAPOINT, ex.mess());
    return false;
  }
}

void ManArchive::readRefTimes() {
  m_LastRefStart = dpeAnswer::dpeGetTimeValue(dpeGetPath("Settings.arch_LastRefStart"));
  const int64_t end = dpeAnswer::dpeGetTimeValue(dpeGetPath("Settings.arch_LastRefEnd"));
  // Read during a piece (manager command 10), the stored end is the range's own: the
  // piece keeps its end, or its first DPEs would miss the rest of the range.
  if (m_RangeEnd == 0 || end != m_RangeEnd) m_LastRefEnd = end;
}

void ManArchive::readRefs() {
  readRefTimes();
  m_ResumeIndex = dpeAnswer::dpeGetIntValue(dpeGetPath("Settings.arch_LastDpe"));
  // Left by a run with more records than the file now has: nothing would be read.
  const int32_t records = static_cast<int32_t>(dpes.size());
  if (m_ResumeIndex >= records) {
    ManSettingWarning::warn(name, "Settings.arch_LastDpe", ManSettingWarning::number(int64_t{m_ResumeIndex}),
                            "is no resume index below its " + ManSettingWarning::number(int64_t{records}) +
                                " DPEs: the range is read from its first DPE");
    writeResumeIndex(-1);
  }
  if (m_LastRefStart <= UNSET_TIME && !m_FileStarts.empty()) {
    m_LastRefStart = m_FileStarts.back();
    writeRefStart();
  }
  if (m_LastRefEnd <= UNSET_TIME) {
    m_LastRefEnd = timeLongLong() / 1000;
    writeRefEnd();
  }
  m_StartAsRead = m_LastRefStart;
}

void ManArchive::writeRefStart() {
  dpeAnswer::dpeSetValue(dpeGetPath("Settings.arch_LastRefStart"), static_cast<time_t>(m_LastRefStart));
}

void ManArchive::writeRefEnd() {
  const int64_t stored = std::max(m_LastRefEnd, m_RangeEnd);
  dpeAnswer::dpeSetValue(dpeGetPath("Settings.arch_LastRefEnd"), static_cast<time_t>(stored));
}
