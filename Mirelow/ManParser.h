// One query of an archive: its SQL text, the platform query with its answer object,
// the wait for the answer and the answer's hand-over to the plug-in's parser, which
// writes it into a file.
#pragma once

#include <cstdint>
#include <memory>

#include "CharString.hxx"
#include "DpMsg.hxx"
#include "yundlib.h"

class ManArchive;
class ManQueryAnswer;

class ManParser {
 public:
  enum Kind { DATA = 1, METADATA = 2 };
  // Results: query sent, answer written, answer without data, the plug-in rejected
  // the data, the query failed (retry with fewer DPEs), no answer in time.
  enum Result { SENT = 1, WRITTEN = 2, NO_DATA = 3, REJECTED = -1, FAILED = -2, TIMED_OUT = -3 };

  // Asks the plug-in for its parser of `kind` (none for another kind, or when the
  // plug-in is not bound); `fileName` names a leftover file, null a new one.
  ManParser(int kind, ManArchive& archive, const char* fileName);
  ManParser(const ManParser&) = delete;
  ManParser& operator=(const ManParser&) = delete;
  // An answer still outstanding is left to the platform, detached from this object.
  ~ManParser();

  // Builds the query text for the DPEs from `first`, at most `perQuery` of them;
  // returns the index after the last one taken, or -1 when `first` is past the list.
  // Throws dpeAnswerEx for a DPE the platform does not know.
  int32_t sql(int32_t first, int32_t perQuery, int64_t startS, int32_t startMs, int64_t endS, int32_t endMs);
  // Hands the text to the platform: result SENT, or FAILED when it refuses it.
  void dpQuery();
  // Dispatches until the answer has come or `timeoutMs` (0 or less: no limit) has
  // passed (then TIMED_OUT); false only when a stop ended the wait.
  bool wait(int64_t timeoutMs);
  // The platform's answer, written through the plug-in's parser.
  void answer(const DpMsgAnswer& answer);
  // Logs the query statistics and feeds the cycle's; returns the pause in ms that
  // keeps the querying within the archive's CPU share.
  int64_t showStatistics();

  // Called by the answer object once the platform has delivered it.
  void forgetAnswer() { m_Answer = nullptr; }

  oManParser* plugin() const { return m_Plugin.get(); }
  // Its first file holds rows: of the answer, or taken over from the last queued item.
  bool holdsData() const { return m_Plugin && !m_Plugin->files.empty() && m_Plugin->files.front()->size > 0; }
  // The plug-in parser, given up to the send queue.
  std::unique_ptr<oManParser> releasePlugin() { return std::move(m_Plugin); }
  ManArchive& archive() const { return m_Archive; }
  const CharString& text() const { return m_Text; }
  int result() const { return m_Result; }
  int64_t values() const { return m_Values; }

 private:
  // Writes the answer's tables; the result.
  int write(const DpMsgAnswer& answer);

  ManArchive& m_Archive;
  ManQueryAnswer* m_Answer = nullptr;  // while a query is outstanding
  CharString m_Text;
  int m_Result = 0;
  std::unique_ptr<oManParser> m_Plugin;
  int64_t m_QueryStart = 0;  // ms
  int64_t m_Values = 0;
  int64_t m_ExecutionMs = 0;
  int64_t m_TransformationMs = 0;
};
