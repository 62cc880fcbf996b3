/*
 * Builds one archive query, sends it to the platform, waits for the answer and writes that answer
 * through the plug-in's parser. `sql` sets the text and the plug-in's DPE range and time range.
 * `dpQuery` sets the result to SENT. `wait` dispatches until the answer object's callback runs
 * `answer`, which moves the result to WRITTEN, NO_DATA, FAILED or REJECTED. `showStatistics` then
 * reads the counters that `answer` filled and returns the pause.
 */
#include "ManParser.h"

#include "DynVar.hxx"
#include "ManArchive.h"
#include "ManClock.h"
#include "ManEscape.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManQueryAnswer.h"
#include "ManQueryRules.h"
#include "ManRoot.h"
#include "ManTimeText.h"
#include "Manager.hxx"
#include "dpeAnswer.h"
#include "yundlib_ex.h"

namespace {

// Longest single dispatch in `wait`, and so also the longest delay before a command or an answer
// is noticed.
constexpr int32_t WAIT_STEP_MS = 10;
// Debug bit that appends the query text to query error lines.
constexpr uint32_t MASK_QUERY_TEXT = 0x10000;

// The tables of an answer: the values of its items that are lists.
template <class Visit>
void forEachTable(const DpMsgAnswer& answer, Visit visit) {
  // The visitor returns false to end the walk over every group at once, not only over the current
  // group.
  for (uint32_t g = 0; g < answer.getNumberOfGroups(); ++g) {
    const AnswerGroup& group = *answer.getGroup(g);
    for (uint32_t i = 0; i < group.getNumberOfItems(); ++i) {
      const Variable* value = group.getItem(i)->getValuePtr();
      if (value != nullptr && value->isDynVar() && !visit(static_cast<const DynVar&>(*value))) return;
    }
  }
}

CharString rangeText(const oManParser& parser) {
  return ManTimeText::withMs(parser.startSeconds, parser.startMilliSeconds) + " - " +
         ManTimeText::withMs(parser.endSeconds, parser.endMilliSeconds);
}

}  // namespace

// An unbound plug-in or any kind other than DATA or METADATA leaves `m_Plugin` null. Callers must
// check `plugin()` before `sql`, which uses it without a check.
ManParser::ManParser(int kind, ManArchive& archive, const char* fileName) : m_Archive(archive) {
  const ManPlugin* plugin = theRoot->plugin();
  if (plugin == nullptr) return;
  yundlib_ParserFactory factory = kind == DATA ? plugin->data() : kind == METADATA ? plugin->metadata() : nullptr;
  if (factory != nullptr) m_Plugin.reset(factory(theRoot, &archive, fileName));
}

ManParser::~ManParser() {
  if (m_Answer != nullptr) m_Answer->detach();
}

int32_t ManParser::sql(int32_t first, int32_t perQuery, int64_t startS, int32_t startMs, int64_t endS,
                       int32_t endMs) {
  const int32_t count = static_cast<int32_t>(m_Archive.dpes.size());
  // Past the end, the plug-in is marked as covering no DPEs.
  if (first >= count) {
    m_Plugin->firstDpe = -1;
    m_Plugin->dpeCount = 0;
    return -1;
  }
  CharString text = "SELECT " + theRoot->dataAttributes() + " FROM '{";
  m_Plugin->firstDpe = first;
  int32_t taken = 0;
  while (taken < perQuery && first < count) {
    const CharString name = ManRoot::recordDpeName(*m_Archive.dpes[first]);
    DpIdentifier id;
    dpeAnswer::dpeExists(name, id);
    if (taken > 0) text += ",";
    text += name;
    ++taken;
    ++first;
    // The limit is checked after a name is added, so the text can run past `sqlLimit` by one name,
    // and at least one name is always taken. For example, with `perQuery` 50, `first` 10 and 30
    // DPEs, indices 10 to 29 are taken, 30 is returned and `dpeCount` is 20.
    if (text.len() > static_cast<uint32_t>(theRoot->sqlLimit())) break;
  }
  text += "}'";
  m_Plugin->dpeCount = first - m_Plugin->firstDpe;
  m_Plugin->startSeconds = static_cast<int32_t>(startS);
  m_Plugin->startMilliSeconds = startMs;
  m_Plugin->endSeconds = static_cast<int32_t>(endS);
  m_Plugin->endMilliSeconds = endMs;
  text += " TIMERANGE(\"" + ManTimeText::withMs(startS, startMs) + "\",\"" + ManTimeText::withMs(endS, endMs) +
          "\",1,0)";
  // An empty text is what `ManArchive::query` checks with `len() <= 1` to skip the query.
  m_Text = taken == 0 ? CharString() : text;
  return first;
}

void ManParser::dpQuery() {
  // An answer object left from an earlier send is reused rather than replaced.
  if (m_Answer == nullptr) m_Answer = new ManQueryAnswer(*this);
  m_Archive.setState(ST_QUERY_SENT, true);
  if (!Manager::dpQuery(m_Text, m_Answer, true)) {
    log(ETYP_ANY, "Manager::dpQuery returns with PVSS_FALSE on the query: " + ManEscape::forLog(m_Text), false);
    // The platform refused the query and so never took the object, which therefore is still this
    // parser's to delete.
    delete m_Answer;
    m_Answer = nullptr;
    m_Result = FAILED;
    return;
  }
  m_QueryStart = steadyTimeMs();
  m_Result = SENT;
}

bool ManParser::wait(int64_t timeoutMs) {
  const int64_t start = steadyTimeMs();
  while (!s_Exit) {
    // The time limit is checked before each dispatch. Commands are handled between steps, so they
    // still act during a long query.
    if (timeoutMs > 0 && steadyTimeMs() - start >= timeoutMs) break;
    dpeAnswer::Dispatch(WAIT_STEP_MS);
    theRoot->command();
    // Any result other than SENT ends the wait. This includes a FAILED that `dpQuery` has already
    // set.
    if (m_Result != SENT) return true;
  }
  // After a stop the result is left at SENT.
  if (s_Exit) return false;
  m_Result = TIMED_OUT;
  return true;
}

void ManParser::answer(const DpMsgAnswer& answer) {
  const int64_t start = steadyTimeMs();
  m_ExecutionMs = start - m_QueryStart;
  m_Values = 0;
  m_TransformationMs = 0;
  const AnswerGroup* group = answer.getGroup(0);
  // Only the first group's error is looked at.
  const ErrClass* error = group == nullptr ? nullptr : group->getErrorPtr();
  if (error != nullptr) {
    CharString text =
        m_Archive.name + " dpQuery execution error - " + ManEscape::forLog(error->getErrorText(error->getErrorId()));
    if ((g_rootDebugMask & MASK_QUERY_TEXT) != 0) text += "\n" + ManEscape::forLog(m_Text);
    log(ETYP_ANY, text, false);
    m_Result = FAILED;
    return;
  }
  int64_t rows = -1;
  forEachTable(answer, [&rows](const DynVar& table) {
    // Only the first table is measured, and its item count is reduced by one. No table leaves -1,
    // and a table with a single item leaves 0; either way `write` is skipped.
    rows = int64_t{table.getNumberOfItems()} - 1;
    return false;
  });
  if (rows > 0) {
    m_Result = write(answer);
    // A failed write keeps its FAILED or REJECTED result and skips the file check below.
    if (m_Result != 0) return;
    m_TransformationMs = steadyTimeMs() - start;
  }
  auto& files = m_Plugin->files;
  while (!files.empty() && files.front()->size <= 0) files.erase(files.begin());
  m_Result = files.empty() ? NO_DATA : WRITTEN;
}

int ManParser::write(const DpMsgAnswer& answer) {
  // Rows of the last queued item are merged in before the plug-in begins. That is why a FAILED
  // parser can still hold data, which `query` then queues.
  theRoot->mergeLast(*m_Plugin);
  try {
    m_Plugin->begin(true);
    m_Plugin->files.front()->open(true);
  } catch (const netFileEx& ex) {
    log(ETYP_ANY, ManEscape::forLog(ex.what()), false);
    // An open failure counts as FAILED, so `query` halves the DPEs per query and retries from the
    // same first DPE.
    return FAILED;
  }
  try {
    forEachTable(answer, [this](const DynVar& table) {
      // Values are summed over all tables, each less one item, unlike the row check in `answer`.
      m_Values += int64_t{table.getNumberOfItems()} - 1;
      m_Plugin->take(&table);
      return true;
    });
  } catch (const netFileEx& ex) {
    log(ETYP_ANY, ManEscape::forLog(ex.what()), false);
    return REJECTED;
  }
  oManFile& file = *m_Plugin->files.front();
  file.close();
  const int32_t fileSize = theRoot->tcp_FileSize;
  // A `tcp_FileSize` of 0 marks every file complete, and a negative one marks none. For example,
  // with 1000 a file of 1200 is complete.
  if (fileSize == 0 || (fileSize > 0 && file.size >= fileSize)) file.complete = true;
  return 0;
}

int64_t ManParser::showStatistics() {
  if (m_Result == WRITTEN || m_Result == NO_DATA) {
    CharString text = m_Archive.name + " SQL QUERY statistics\n\n";
    text += "\t               Timerange: " + rangeText(*m_Plugin) + "\n";
    text += CharString("\t            First DPE id: ") + std::to_string(m_Plugin->firstDpe).c_str() + "\n";
    text += CharString("\t    Total number of DPEs: ") + std::to_string(m_Plugin->dpeCount).c_str() + "\n";
    text += CharString("\t Actual number of values: ") + std::to_string(m_Values).c_str() + "\n";
    text += "\t    Query execution time: " + ManTimeText::duration(m_ExecutionMs) + "\n";
    text += "\tData transformation time: " + ManTimeText::duration(m_TransformationMs) + "\n";
    log(STYP_SQL, text, false);
  }
  // The cycle is fed the value count for every result, not only for the logged ones.
  m_Archive.countQuery(m_Values);
  return ManQueryRules::pauseMs(m_ExecutionMs + m_TransformationMs, theRoot->sqlTimeoutMs(), m_Archive.maxCpuUsage());
}
