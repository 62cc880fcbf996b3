// The gathering of one archive: which range to read on a pass, its adjustment around
// the end of summer time, its splitting by time steps or archive files, and the
// cycle that reads one piece in queries.
#include <algorithm>
#include <string>

#include "ManArchive.h"
#include "ManClock.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManQueryRules.h"
#include "ManRoot.h"
#include "ManSummerHour.h"
#include "ManTimeText.h"
#include "dpeAnswer.h"
#include "qryGatherEx.h"

using ManSummerHour::isAmbiguous;
using ManSummerHour::isFirstWinterHour;
using ManSummerHour::isLastSummerHour;
using ManSummerHour::withMinutesAndSeconds;

namespace {

constexpr int64_t HOUR = 3600;
constexpr int32_t LAST_MS = 999;

CharString number(int64_t value) {
  return CharString(std::to_string(value).c_str());
}

}  // namespace

void ManArchive::gather() {
  if (!online(false)) return;
  if (m_Mode == CMD_RANGE) {
    if (m_LastRefEnd > m_LastRefStart && dpeGetRefs(false)) {
      adjustForSummerTime();
      readRange();
    }
  } else if (m_Mode == CMD_CONTINUOUS) {
    if (m_ResumeIndex >= 0) {
      if (!dpeGetRefs(false)) return;
    } else {
      if (m_WallClockBackMs > 0) startBeforeRepeatedTime();
      const int64_t until = timeLongLong() / 1000 - theRoot->behindQuery();
      if (until - m_LastRefStart < m_SqlPeriod || isAmbiguous(until) || !dpeGetRefs(false)) return;
      m_LastRefEnd = until;
      writeRefEnd();
    }
    adjustForSummerTime();
    readRange();
  }
}

void ManArchive::followWallClock() {
  const int64_t back = m_WallClock.back();
  if (m_Mode == CMD_CONTINUOUS) m_WallClockBackMs += back;
}

// Rows stamped after a step back carry times before the start: read from as much
// earlier, they may come twice, none is left out.
void ManArchive::startBeforeRepeatedTime() {
  const int64_t backSeconds = (m_WallClockBackMs + 999) / 1000;
  const CharString step = ManTimeText::duration(m_WallClockBackMs);
  m_WallClockBackMs = 0;
  m_LastRefStart = std::max(m_LastRefStart - backSeconds, std::min(m_StartAsRead, m_LastRefStart));
  writeRefStart();
  log(WTYP_ANY,
      name + " wall clock went back by " + step + ": the next range starts at " +
          ManTimeText::seconds(m_LastRefStart),
      false);
}

ManArchive::Cut ManArchive::currentCut() const {
  const bool byTime = m_Mode == CMD_RANGE && m_AlwaysUsePeriod;
  return Cut{byTime, byTime ? m_SqlPeriod : 0};
}

void ManArchive::readRange() {
  m_Cut = currentCut();
  if (!resumeInterruptedPiece()) return;
  if (m_Cut.byTime) {
    splitByTime(0, LAST_MS);
  } else {
    splitByFile(0, LAST_MS);
  }
}

// The resume index counts DPEs of one piece. While the pieces are cut as before, the
// piece is read on from it up to the end it had. Cut otherwise, or after a restart,
// which keeps no piece, the piece is read again from its first DPE: rows may come
// twice, none is left out.
bool ManArchive::resumeInterruptedPiece() {
  if (m_ResumeIndex < 0) return true;
  if (!m_Interrupted || m_Interrupted->start != m_LastRefStart || !(m_Interrupted->cut == m_Cut)) {
    writeResumeIndex(-1);
    return true;
  }
  const int64_t pieceEnd = std::min(m_Interrupted->end, m_LastRefEnd);
  keepingRangeEnd([this, pieceEnd](int64_t) { readPiece(pieceEnd, 0, LAST_MS); });
  return m_ResumeIndex < 0 && !s_Exit && !s_Hold && m_LastRefEnd > m_LastRefStart;
}

void ManArchive::adjustForSummerTime() {
  if (m_Mode == CMD_RANGE) {
    if (isLastSummerHour(m_LastRefStart) || isFirstWinterHour(m_LastRefStart)) {
      const int64_t back = isLastSummerHour(m_LastRefStart) ? HOUR : 2 * HOUR;
      m_LastRefStart = withMinutesAndSeconds(m_LastRefStart - back, 59);
      writeRefStart();
    }
    if (isLastSummerHour(m_LastRefEnd) || isFirstWinterHour(m_LastRefEnd)) {
      const int64_t ahead = isLastSummerHour(m_LastRefEnd) ? 2 * HOUR : HOUR;
      m_LastRefEnd = withMinutesAndSeconds(m_LastRefEnd + ahead, 0);
      writeRefEnd();
    }
    return;
  }
  if (isLastSummerHour(m_LastRefStart)) m_LastRefStart -= HOUR;
  if (isFirstWinterHour(m_LastRefStart)) {
    m_LastRefStart = withMinutesAndSeconds(m_LastRefStart - 2 * HOUR, 59);
    writeRefStart();
  }
}

void ManArchive::readPiece(int64_t end, int32_t s0, int32_t e0) {
  m_LastRefEnd = end;
  writeRefEnd();
  runCycle(s0, e0);
  // Each piece's files complete before the next piece is read.
  theRoot->flushQueue(false);
}

template <class Read>
void ManArchive::keepingRangeEnd(Read read) {
  const int64_t end = m_LastRefEnd;
  const int64_t outer = m_RangeEnd;
  m_RangeEnd = std::max(outer, end);
  // Stopped before the last piece (a flag, a piece left unfinished, a fault): the
  // range keeps its end, so that a later pass resumes the piece and reads the rest.
  auto keep = [this, end, outer] {
    m_RangeEnd = outer;
    if (m_LastRefEnd >= end) return;
    m_LastRefEnd = end;
    writeRefEnd();
  };
  try {
    read(end);
  } catch (...) {
    keep();
    throw;
  }
  keep();
}

bool ManArchive::splitAtSummerTimeEnd(const char* label, int32_t s0, int32_t e0, Split again) {
  if (!ManSummerHour::isSummer(m_LastRefStart) || !ManSummerHour::isStandard(m_LastRefEnd)) return false;
  log(ITYP_DST,
      name + label + ManTimeText::withMs(m_LastRefStart, s0) + " - " + ManTimeText::withMs(m_LastRefEnd, e0),
      false);
  int64_t hour = m_LastRefStart;
  while (hour <= m_LastRefEnd && !isLastSummerHour(hour)) hour += HOUR;
  const int64_t firstEnd = withMinutesAndSeconds(hour, 59);
  // A zone whose clocks go back by other than a whole hour at a whole hour: split
  // as on any other day rather than for ever.
  if (hour > m_LastRefEnd || !ManSummerHour::isSummer(firstEnd)) return false;
  const int64_t secondStart = withMinutesAndSeconds(hour + HOUR, 0);
  keepingRangeEnd([this, firstEnd, s0, again](int64_t) {
    m_LastRefEnd = firstEnd;
    (this->*again)(s0, LAST_MS);
  });
  if (m_ResumeIndex < 0 && !s_Exit && !s_Hold) {
    m_LastRefStart = secondStart;
    writeRefStart();
    (this->*again)(0, e0);
  }
  return true;
}

void ManArchive::splitByTime(int32_t s0, int32_t e0) {
  if (splitAtSummerTimeEnd("::splitByTime DST jump for the timerange: ", s0, e0, &ManArchive::splitByTime)) return;
  keepingRangeEnd([this, &s0, e0](int64_t end) {
    // A step that would not grow past an hour the clock shows twice grows by a second.
    const int64_t growth = std::max<int64_t>(m_SqlPeriod, 1);
    int64_t step = m_SqlPeriod;
    // Up to and with the range's last second, which a piece may leave on its own.
    while (m_LastRefStart <= end && !s_Exit && !s_Hold) {
      const int64_t pieceEnd = m_LastRefStart + step;
      if (pieceEnd >= end) {
        readPiece(end, s0, e0);
        return;
      }
      if (isAmbiguous(pieceEnd)) {
        step += growth;
        continue;
      }
      readPiece(pieceEnd, s0, LAST_MS);
      s0 = 0;
      step = m_SqlPeriod;
      // A piece left unfinished (the archive went off-line) is resumed on a later pass.
      if (m_ResumeIndex >= 0) return;
    }
  });
}

void ManArchive::splitByFile(int32_t s0, int32_t e0) {
  if (splitAtSummerTimeEnd("::splitByFile DST jump for the timerange: ", s0, e0, &ManArchive::splitByFile)) return;
  const FileSpan span = mapFiles();
  if (span.count <= 1) {
    runCycle(s0, e0);
    theRoot->flushQueue(false);
    return;
  }
  keepingRangeEnd([this, &s0, e0, span](int64_t end) {
    for (int32_t i = span.newest + span.count - 1; i >= span.newest && !s_Exit && !s_Hold; --i) {
      // The mapping takes in the file that starts at or after the end: a range that
      // ends in an older file (or a continuous one just after a switch) ends there.
      if (i <= span.newest || m_FileEnds[i] >= end) {
        readPiece(end, s0, e0);
        return;
      }
      // A file that ends in an hour the clock shows twice: the piece takes the next
      // file too.
      if (isAmbiguous(m_FileEnds[i])) {
        m_LastRefEnd = end;
        continue;
      }
      m_LastRefEnd = m_FileEnds[i];
      writeRefEnd();
      runCycle(s0, LAST_MS);
      // Ending between two files, the range goes on after this one: the next file
      // starts after the range's end.
      if (m_ResumeIndex < 0 && m_FileStarts[i - 1] <= end) {
        m_LastRefStart = m_FileStarts[i - 1];
        writeRefStart();
      }
      s0 = 0;
      theRoot->flushQueue(false);
      // A piece left unfinished (the archive went off-line) is resumed on a later pass.
      if (m_ResumeIndex >= 0) return;
    }
  });
}

ManArchive::FileSpan ManArchive::mapFiles() const {
  const int32_t files = static_cast<int32_t>(m_FileStarts.size());
  int32_t oldest = files - 1;
  for (int32_t i = 0; i < files; ++i) {
    if (m_FileStarts[i] <= m_LastRefStart) {
      oldest = i;
      break;
    }
  }
  int32_t newest = 0;
  for (int32_t i = files - 1; i >= 0; --i) {
    if (m_FileStarts[i] >= m_LastRefEnd) {
      newest = i;
      break;
    }
  }
  const int32_t count = oldest - newest + 1;
  if (count < 1) {
    throw qryGatherEx(EV_TIMERANGE, "Wrong archive file mapping for the timerange: " +
                                        ManTimeText::seconds(m_LastRefStart) + " - " +
                                        ManTimeText::seconds(m_LastRefEnd));
  }
  return FileSpan{newest, count};
}

void ManArchive::runCycle(int32_t s0, int32_t e0) {
  if (online(false)) event(TYP_NO, EV_CLEAR, CharString());
  if ((m_LastRefEnd - m_LastRefStart) * 1000 + (e0 - s0) <= 0) {
    throw qryGatherEx(EV_TIMERANGE, name + "::runCycle wrong SQL timerange: " +
                                        ManTimeText::withMs(m_LastRefStart, s0) + " - " +
                                        ManTimeText::withMs(m_LastRefEnd, e0));
  }
  // Also a size of 0 or less: no file could hold one value per DPE.
  if (m_MaxValuesGet <= 0 || ManQueryRules::VALUES_PER_QUERY / m_MaxValuesGet < 1) {
    throw qryGatherEx(EV_ARCHIVE, name + " file size is ubnormally big");
  }
  const FileSpan span = mapFiles();
  if (!m_FileStarts.empty() && m_LastRefStart <= m_FileStarts.back()) {
    log(ITYP_GATHER, name + " data gathering started from the oldest date: " + ManTimeText::seconds(m_LastRefStart),
        false);
  }
  m_PerQuery = static_cast<int32_t>(
      std::min<int64_t>(ManQueryRules::VALUES_PER_QUERY / (int64_t{m_MaxValuesGet} * span.count), m_MaxDpeNumber));
  int32_t first = m_ResumeIndex >= 0 ? m_ResumeIndex : 0;
  m_Cycle = Cycle{};
  m_Cycle.mode = m_Mode == CMD_RANGE ? 1 : m_Mode == CMD_CONTINUOUS ? 2 : 0;
  m_Cycle.startMs = m_LastRefStart * 1000 + s0;
  m_Cycle.endMs = m_LastRefEnd * 1000 + e0;
  m_Cycle.beganMs = steadyTimeMs();
  while (online(false) && !s_Exit && !s_Hold) {
    if (m_ResumeIndex != first) writeResumeIndex(first);
    first = query(first, m_LastRefStart, s0, m_LastRefEnd, e0);
    // After the last slice nothing of the piece is left to read.
    if (first < 0 || first >= static_cast<int32_t>(dpes.size())) {
      first = -1;
      break;
    }
  }
  showStatistics();
  writeResumeIndex(first);
  if (m_ResumeIndex >= 0) {
    m_Interrupted = Piece{m_LastRefStart, m_LastRefEnd, m_Cut};
    setState(ST_READY, true);
  } else {
    m_Interrupted.reset();
    setState(m_Mode == CMD_RANGE ? ST_FINISHED : ST_READY, true);
    m_LastRefEnd += 1;
    m_LastRefStart = m_LastRefEnd;
  }
  writeRefStart();
  writeRefEnd();
}

void ManArchive::showStatistics() {
  CharString text = name + " GATHERING CYCLE statistics\n\n";
  text += "\t         Gathering mode: " + number(m_Cycle.mode) + "\n";
  text += "\t              Timerange: " + timeStampText(m_Cycle.startMs) + " - " + timeStampText(m_Cycle.endMs) + "\n";
  text += "\tTotal number of queries: " + number(m_Cycle.queries) + "\n";
  text += "\t Total number of values: " + number(m_Cycle.values) + "\n";
  text += "\t           Elapsed time: " + ManTimeText::duration(steadyTimeMs() - m_Cycle.beganMs) + "\n";
  log(STYP_CYCLE, text, false);
}

void ManArchive::countQuery(int64_t values) {
  ++m_Cycle.queries;
  m_Cycle.values += values;
}

void ManArchive::writeResumeIndex(int32_t first) {
  m_ResumeIndex = first;
  dpeAnswer::dpeSetValue(dpeGetPath("Settings.arch_LastDpe"), static_cast<int>(first));
}
