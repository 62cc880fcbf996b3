// The gathering loop: each pass flushes the send queue, has every archive follow the
// wall clock, reads what is due of every archive, applies commands and beats the
// heartbeat; and the throttle that holds queries while a value archive switches files
// or the platform backs up.
#include "ManClock.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManRoot.h"
#include "dpeAnswer.h"
#include "qryGatherEx.h"

namespace {

constexpr int64_t PASS_PAUSE_MS = 100;

bool gathers(const ManArchive& archive) {
  return archive.mode() == CMD_RANGE || archive.mode() == CMD_CONTINUOUS;
}

}  // namespace

void ManRoot::gather() {
  while (!s_Exit) {
    flushQueue(true);
    // After its metadata, command 20 holds the manager.
    if (m_LastCommand == CMD_CONTINUOUS) s_Hold = true;
    for (const auto& archive : m_Archives) archive->followWallClock();
    if (!s_Exit && !s_Hold) gatherArchives();
    if (!s_Exit) {
      command();
      if (s_Hold) {
        setState(ST_FINISHED);
        commandArchives();
      }
    }
    dpeSetNum();
    if (!s_Exit) dpeAnswer::grDispatch(PASS_PAUSE_MS);
  }
}

void ManRoot::gatherArchives() {
  // A range in progress is resumed first: the pass starts at the first archive with
  // one.
  size_t start = 0;
  for (size_t i = m_Archives.size(); i-- > 0;) {
    const ManArchive& archive = *m_Archives[i];
    if (archive.isOnline() && gathers(archive) && archive.state() != ST_FINISHED && archive.resumeIndex() >= 0) {
      start = i;
    }
  }
  m_Gathering = true;
  for (size_t i = start; i < m_Archives.size() && !s_Exit && !s_Hold; ++i) {
    ManArchive& archive = *m_Archives[i];
    try {
      archive.gather();
    } catch (const dpeAnswerEx& ex) {
      archive.event(ETYP_ANY, EV_DATAPOINT, ex.mess());
      s_Exit = true;
    } catch (const qryGatherEx& ex) {
      archive.event(ETYP_ANY, ex.code(), ex.mess());
      s_Exit = true;
    }
  }
  m_Gathering = false;
}

void ManRoot::commandArchives() {
  for (const auto& archive : m_Archives) {
    if (s_Exit) return;
    try {
      archive->command();
    } catch (const dpeAnswerEx& ex) {
      archive->event(ETYP_ANY, EV_DATAPOINT, ex.mess());
      s_Exit = true;
    }
  }
}

bool ManRoot::isBehind() {
  const int64_t now = steadyTimeMs();
  int64_t switching = 0;
  for (const auto& archive : m_Archives) switching += archive->fileSwitchProgress();
  if (switching >= 1) {
    if (!m_BehindUntil) m_BehindUntil = now + int64_t{m_BehindQuery} * 1000;
    return true;
  }
  if (m_BackupStatus >= 1) {
    m_BehindUntil = now + int64_t{m_BehindBackup} * 1000;
    return true;
  }
  if (!m_BehindUntil) return false;
  if (now < *m_BehindUntil) return true;
  m_BehindUntil.reset();
  return false;
}
