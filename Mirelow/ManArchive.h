// One configured archive: the interface its plug-in parsers see, its settings and
// state elements, its commands, the on-line test of its value archive, its
// reference times and its gathering: ranges split into cycles of queries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CharString.hxx"
#include "ManLiveAnswer.h"
#include "ManLogLines.h"
#include "ManSettingWarning.h"
#include "ManVector.h"
#include "ManWallClockSteps.h"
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
  // a missing DPE, a record that names none or an empty variable name, dpeAnswerEx for
  // a DPE that is no leaf.
  // `fileLines`: the file line of each line, for the warnings.
  int configure(pvector<CharString*>& lines, int& index, const std::vector<int>& fileLines);

  // Code to `State.ev_MessageOut` unless 0, then the text logged with the kind.
  void event(const mess& kind, int32_t code, const CharString& text);
  // Writes `State.st_StateOut` when it changes; with `check`, only while on-line.
  void setState(int32_t state, bool check);
  // Applies a changed `State.st_CommandIn`. Throws dpeAnswerEx when the references
  // cannot be read.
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

  // One pass of the gathering loop: reads the range due, if any. Throws dpeAnswerEx
  // and qryGatherEx.
  void gather();
  // Once a pass, gathering or not: in continuous mode, a step back of the wall clock
  // makes the next range start that much earlier, so that the time the clock shows
  // again is read again.
  void followWallClock();
  // Before a range is split: moves its ends out of the hours the clock shows twice
  // at the end of summer time (gathering mode 10), or its start (mode 20).
  void adjustForSummerTime();
  // Read the current range in steps of `sql_Period` or by archive file; `s0` and
  // `e0` are the milliseconds of its start and end.
  void splitByTime(int32_t s0, int32_t e0);
  void splitByFile(int32_t s0, int32_t e0);
  // The archive files the current range touches: the newest one's index (the list
  // is newest first) and their number. Throws qryGatherEx 10216 when none.
  struct FileSpan {
    int32_t newest;
    int32_t count;
  };
  FileSpan mapFiles() const;
  // Reads the current range from the resume index in queries; moves the range on
  // when it is done.
  void runCycle(int32_t s0, int32_t e0);
  // One query from DPE `first`: the next first DPE, or -1 when the list is done.
  int32_t query(int32_t first, int64_t startS, int32_t startMs, int64_t endS, int32_t endMs);
  // A query's count for the cycle statistics.
  void countQuery(int64_t values);
  void showStatistics();

  // "<settings datapoint>.<element>:_original.._value".
  CharString dpeGetPath(const char* element) const;
  // The same for an element of the value archive's datapoint.
  CharString archivePath(const char* element) const;

  const CharString& settingsDp() const { return m_SettingsDp; }
  int32_t state() const { return m_State; }
  // The value archive's last reported state is on-line (no event, no state).
  bool isOnline() const { return m_OnlineValue == 1; }
  int32_t perQuery() const { return m_PerQuery; }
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
  // Follows the operation mode where it exists and can be connected.
  void followOperationMode();
  // Warns of an operation mode that Mirelow does not write.
  static void checkOperationMode(ManArchive& archive, const dpe_vars& value);
  void tellOperationMode(int32_t mode);
  static void setMaxDpeNumber(ManArchive& archive, const dpe_vars& value);
  static void setCommandIn(ManArchive& archive, const dpe_vars& value);
  static void setOnlineValue(ManArchive& archive, const dpe_vars& value);
  static void setFileSwitchProgress(ManArchive& archive, const dpe_vars& value);
  static void setMaxDpElGet(ManArchive& archive, const dpe_vars& value);
  static void setMaxValuesGet(ManArchive& archive, const dpe_vars& value);

  // How a range is cut into pieces: in steps of `sql_Period`, or by archive file.
  struct Cut {
    bool byTime = false;
    int32_t period = 0;  // by time only
    bool operator==(const Cut& other) const { return byTime == other.byTime && period == other.period; }
  };
  // The piece a stop, a hold or the value archive going off-line interrupted.
  struct Piece {
    int64_t start;
    int64_t end;
    Cut cut;
  };
  Cut currentCut() const;
  // The range due, from the piece in progress on, cut as the settings say now.
  void readRange();
  // Reads the rest of the interrupted piece; false when the range is not to be read
  // further on this pass.
  bool resumeInterruptedPiece();
  // Moves the start back by the wall clock's steps back, to no earlier than the
  // start read from the settings, with a warning.
  void startBeforeRepeatedTime();

  using Split = void (ManArchive::*)(int32_t s0, int32_t e0);
  // A range from summer time into standard time is read as two, split at the end
  // of the last summer hour; false when the range does not cross that end.
  bool splitAtSummerTimeEnd(const char* label, int32_t s0, int32_t e0, Split again);
  // Runs `read` (given the range's end) and puts the end back when the reading
  // stopped before it. Meanwhile the stored end stays the range's end.
  template <class Read>
  void keepingRangeEnd(Read read);
  // One piece of a range, up to `end`, read and its files completed.
  void readPiece(int64_t end, int32_t s0, int32_t e0);
  void writeResumeIndex(int32_t first);
  void readRefTimes();
  void readRefs();
  void writeRefStart();
  void writeRefEnd();
  // Checks the record, whose "dpe" item is at `fileLine`, and fills in the platform's
  // number format it asks for.
  void checkRecord(dpe_dsc& record, int fileLine) const;
  // Warns of a configuration line whose key is none of a record's.
  void tellUnknownKey(const CharString& line) const;
  // Warns of a record's key before the section's first "dpe" item, at `fileLine`.
  void tellKeyBeforeRecord(const CharString& line, int fileLine) const;
  // "<file>:<line> [<archive>]", as the file names them.
  CharString place(int fileLine) const;

  CharString m_SettingsDp;
  ManSettingWarning::Once m_Warnings;
  // Its live settings and the value archive's elements.
  std::unique_ptr<ManLiveAnswer<ManArchive>> dpeArchAnswer;
  // The operation mode, where it exists.
  std::unique_ptr<ManLiveAnswer<ManArchive>> dpeModeAnswer;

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
  // While a range is read in pieces, its end: the stored end goes no lower, so that a
  // manager killed inside the range reads the rest of it after its restart.
  int64_t m_RangeEnd = 0;
  int32_t m_ResumeIndex = -1;
  int32_t m_Mode = 0;
  int32_t m_State = 0;
  Cut m_Cut;  // of the range being read
  ManWallClockSteps m_WallClock;
  // In continuous mode: the wall clock's steps back not yet taken into the start.
  int64_t m_WallClockBackMs = 0;
  // The start as last read from the settings: a step back moves it no earlier.
  int64_t m_StartAsRead = 0;
  // Kept for this run only: the settings keep the resume index, not the piece.
  std::optional<Piece> m_Interrupted;
  std::vector<int64_t> m_FileStarts;  // newest first
  std::vector<int64_t> m_FileEnds;

  int32_t m_PerQuery = 0;  // DPEs per query
  // The statistics of the current cycle.
  struct Cycle {
    int32_t mode = 0;
    int64_t startMs = 0;
    int64_t endMs = 0;
    int64_t queries = 0;
    int64_t values = 0;
    int64_t beganMs = 0;  // on the steady clock: only the elapsed time is shown
  };
  Cycle m_Cycle;
};
