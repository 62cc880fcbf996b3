// One query step of a gathering cycle: the query, what its result means for the
// next one, the adaptation of the DPEs per query and the pause.
#include <memory>

#include "ManArchive.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManParser.h"
#include "ManQueryRules.h"
#include "ManRoot.h"

namespace {

constexpr int64_t THROTTLE_IDLE_MS = 100;

}  // namespace

int32_t ManArchive::query(int32_t first, int64_t startS, int32_t startMs, int64_t endS, int32_t endMs) {
  if (theRoot->isBehind() || !online(false)) {
    theRoot->idle(THROTTLE_IDLE_MS);
    return first;
  }
  if (m_PerQuery < 1) {
    event(ETYP_ANY, EV_ARCHIVE, name + " meaningless SQL query request");
    s_Exit = true;
    return first;
  }
  auto parser = std::make_unique<ManParser>(ManParser::DATA, *this, nullptr);
  if (parser->plugin() == nullptr) {
    event(ETYP_ANY, EV_ARCHIVE, name + " plug-in parser not created");
    s_Exit = true;
    return first;
  }
  int32_t next = parser->sql(first, m_PerQuery, startS, startMs, endS, endMs);
  if (next <= 0 || parser->text().len() <= 1) return next;
  parser->dpQuery();
  if (!parser->wait(theRoot->sqlTimeoutMs())) {
    event(WTYP_ANY, EV_ARCHIVE, name + " SQL query has been canceled");
    return first;
  }
  const int64_t pause = parser->showStatistics();
  switch (parser->result()) {
    case ManParser::WRITTEN:
      event(TYP_NO, EV_CLEAR, CharString());
      m_PerQuery = ManQueryRules::adaptPerQuery(m_PerQuery, parser->values(), parser->plugin()->dpeCount,
                                                m_MaxDpeNumber);
      break;
    case ManParser::NO_DATA:
      event(TYP_NO, EV_CLEAR, CharString());
      break;
    case ManParser::FAILED:
      event(TYP_NO, EV_ARCHIVE, CharString());
      m_PerQuery /= 2;
      next = first;
      break;
    case ManParser::REJECTED: {
      event(ETYP_ANY, EV_ARCHIVE, name + " SQL query parse error");
      auto& files = parser->plugin()->files;
      if (files.empty()) {
        next = first;
      } else {
        next = files.front()->firstDpe;
        files.front()->discard();
      }
      break;
    }
    case ManParser::TIMED_OUT:
      event(ETYP_ANY, EV_ARCHIVE, name + " SQL query timeout has been expired");
      s_Exit = true;
      return first;
    default:
      break;
  }
  setState(ST_QUERY_ANSWERED, true);
  // A file that failed to open after it took over the last queued item's rows gives
  // them back to the queue.
  if (parser->result() == ManParser::WRITTEN || (parser->result() == ManParser::FAILED && parser->holdsData())) {
    theRoot->queueParser(std::move(parser));
  }
  if (pause > 0) theRoot->idle(pause);
  return next;
}
