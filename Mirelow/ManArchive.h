// One configured archive: the interface its plug-in parsers see, its settings and
// state elements, its commands, the on-line test of its value archive and its
// reference times.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CharString.hxx"
#include "ManLiveAnswer.h"
#include "ManLogLines.h"
#include "ManVector.h"
#include "yundlib.h"

class ManArchive : public iManArchive {
 public:
  // `section`: the value archive's datapoint; the settings datapoint is the manager's
  // datapoint followed by it. Nothing is connected yet.
  explicit ManArchive(const CharString& section);
  ~ManArchive() override;

  // Follows the settings live, writes `Settings.sql_MaxDpeNumber` back and the state
  // 10000. Throws dpeAnswerEx.
  void connect();

  // Takes the items of the current section into a new record list (the old records
  // are deleted), checks every record and returns their number. `index` is left on
  // the next section line, or at -1 at the end of the file. Throws ManException for
  // a missing DPE or an empty variable name, dpeAnswerEx for a DPE that is no leaf.
  int configure(pvector<CharString*>& lines, int& index);

  // Code to `State.ev_MessageOut` unless 0, then the text logged with the kind.
  void event(const mess& kind, int32_t code, const CharString& text);
  // Writes `State.st_StateOut` when it changes; with `check`, only while on-line.
  void setState(int32_t state, bool check);
  // Applies a changed `State.st_CommandIn`.
  void command();
  // True when the value archive is on-line; reports a change (or, with `force`, the
  // current state) as event and state.
  bool online(bool force);
  // After its records were replaced: the range in progress is read again from its
  // first DPE (-1, written).
  void restart();
  // Reads the reference times (with `refresh`) and the archive file lists; false
  // when they cannot be read or a file switch was caught half-way.
  bool dpeGetRefs(bool refresh);

  // "<settings datapoint>.<element>:_original.._value".
  CharString dpeGetPath(const char* element) const;
  // The same for an element of the value archive's datapoint.
  CharString archivePath(const char* element) const;

  const CharString& settingsDp() const { return m_SettingsDp; }
  int32_t state() const { return m_State; }
  int32_t mode() const { return m_Mode; }
  int32_t resumeIndex() const { return m_ResumeIndex; }
  int64_t lastRefStart() const { return m_LastRefStart; }
  int64_t lastRefEnd() const { return m_LastRefEnd; }
  const std::vector<int64_t>& fileStarts() const { return m_FileStarts; }
  const std::vector<int64_t>& fileEnds() const { return m_FileEnds; }
  double maxCpuUsage() const { return m_MaxCpuUsage; }
  int32_t sqlPeriod() const { return m_SqlPeriod; }
  bool alwaysUsePeriod() const { return m_AlwaysUsePeriod; }
  int32_t maxDpeNumber() const { return m_MaxDpeNumber; }
  int32_t fileSwitchProgress() const { return m_FileSwitchProgress; }
  int32_t maxValuesGet() const { return m_MaxValuesGet; }

 private:
  // Hooks of the live settings.
  static void setDataPath(ManArchive& archive, const dpe_vars& value);
  static void setMaxCpuUsage(ManArchive& archive, const dpe_vars& value);
  static void setSqlPeriod(ManArchive& archive, const dpe_vars& value);
  static void setAlwaysUsePeriod(ManArchive& archive, const dpe_vars& value);
  static void setMaxDpeNumber(ManArchive& archive, const dpe_vars& value);
  static void setCommandIn(ManArchive& archive, const dpe_vars& value);
  static void setOnlineValue(ManArchive& archive, const dpe_vars& value);
  static void setFileSwitchProgress(ManArchive& archive, const dpe_vars& value);
  static void setMaxDpElGet(ManArchive& archive, const dpe_vars& value);
  static void setMaxValuesGet(ManArchive& archive, const dpe_vars& value);

  void readRefs();
  void writeRefStart();
  void writeRefEnd();
  // Checks the record and fills in the platform's number format it asks for.
  void checkRecord(dpe_dsc& record) const;

  CharString m_SettingsDp;
  std::unique_ptr<ManLiveAnswer<ManArchive>> m_Answer;

  double m_MaxCpuUsage = 0;
  int32_t m_SqlPeriod = 0;
  bool m_AlwaysUsePeriod = false;
  int32_t m_MaxDpeNumber = 0;
  int32_t m_CommandIn = 0;
  int32_t m_OnlineValue = 0;
  int32_t m_PrevOnline = 1;
  int32_t m_FileSwitchProgress = 0;
  int32_t m_MaxDpElGet = -1;
  int32_t m_MaxValuesGet = -1;

  int64_t m_LastRefStart = 0;
  int64_t m_LastRefEnd = 0;
  int32_t m_ResumeIndex = -1;
  int32_t m_Mode = 0;
  int32_t m_State = 0;
  std::vector<int64_t> m_FileStarts;  // newest first
  std::vector<int64_t> m_FileEnds;
};
