// The archive transfer plug-in's interface, as its maker ships it: the settings and
// archive interfaces the manager hands to the plug-in, the configured-DPE record, the
// plug-in's network, parser and file objects and its three factories with their
// exported names.
//
// Threads: the manager's main thread creates, fills and deletes everything; its
// sender thread calls `oManNet::send` for the first queued item and changes only that
// item's send status, status time, reply list and its first file's complete flag,
// which are atomic here. The main thread changes the settings only while no send
// runs, so `send` reads them without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "CharString.hxx"

class DynVar;

// One configured DPE. Texts are empty when absent.
struct dpe_dsc {
  CharString dpe;
  CharString alias;
  CharString name;  // the logging variable name
  CharString description;
  CharString hierarchy;
  CharString format;
  char kind = 0;  // 'f', 'e' or 0
  int32_t width = -1;
  int32_t reserved1 = 0;
  int32_t reserved2 = 0;
};

// One archive as the plug-in sees it.
class iManArchive {
 public:
  iManArchive() = default;
  iManArchive(const iManArchive&) = delete;
  iManArchive& operator=(const iManArchive&) = delete;
  virtual ~iManArchive();

  CharString name;      // the value archive's datapoint
  CharString dataPath;  // directory of the plug-in's files
  std::vector<std::unique_ptr<dpe_dsc>> dpes;
};

// The settings as the plug-in sees them.
class iManSettings {
 public:
  iManSettings() = default;
  iManSettings(const iManSettings&) = delete;
  iManSettings& operator=(const iManSettings&) = delete;
  virtual ~iManSettings();
  // The DPE name of a configured record; the base gives the empty name.
  virtual void dpeName(CharString& name, const dpe_dsc* record);
  // The identity of the manager; the base gives null.
  virtual const char* author();

  CharString man_WildChars;
  int32_t man_MilliResol = 3;
  int32_t tcp_FileSize = 0;
  std::vector<CharString> tcp_DataSchema;
  std::vector<CharString> tcp_MetadataSchema;
  CharString tcp_DataPath;
  CharString tcp_MetadataPath;
  CharString tcp_LocalHost;
  CharString tcp_RemoteHost;  // the current remote logging host
  int32_t tcp_RemotePort = 0;
  int32_t tcp_MaxSendTime = 30000;  // ms
  // Section name to archive, in configuration order.
  std::vector<std::pair<CharString, iManArchive*>> archives;
};

// One output file of a parser.
class oManFile {
 public:
  oManFile() = default;
  oManFile(const oManFile&) = delete;
  oManFile& operator=(const oManFile&) = delete;
  virtual ~oManFile();

  // Opens the file for writing (`append`: after what it holds). Throws netFileEx.
  virtual void open(bool append) = 0;
  virtual void close() = 0;
  // Drops what the file holds (after a rejected answer).
  virtual void discard() = 0;
  // Takes up a file left over from an earlier run.
  virtual void reopen() = 0;
  // True when the file cannot take the DPE range (first, last) next; else takes it.
  virtual bool extend(int32_t first, int32_t last) = 0;

  CharString name;
  CharString text2;
  std::atomic<bool> complete{false};
  int32_t size = 0;
  int32_t counter2 = 0;
  int32_t firstDpe = -1;
  int32_t lastDpe = -1;
};

// One answer's parser, and in the send queue one send item.
class oManParser {
 public:
  oManParser(iManSettings* settings, iManArchive* archive) : settings(settings), archive(archive) {}
  oManParser(const oManParser&) = delete;
  oManParser& operator=(const oManParser&) = delete;
  virtual ~oManParser();

  // A new send item that owns `file`, taken out of this parser's list.
  virtual oManParser* newItem(oManFile* file) = 0;
  // Before an answer is taken. Throws netFileEx.
  virtual void begin(bool first) = 0;
  // Writes an answer table (a list of rows, row 0 the header), or the metadata of
  // the archive's records for null. Throws netFileEx when it rejects the table.
  virtual void take(const DynVar* table) = 0;

  int32_t firstDpe = -1;
  int32_t dpeCount = 0;
  int32_t startSeconds = 0;
  int32_t startMilliSeconds = 0;
  int32_t endSeconds = 0;
  int32_t endMilliSeconds = 0;
  iManSettings* settings;
  iManArchive* archive;
  std::vector<std::unique_ptr<oManFile>> files;
  std::atomic<int32_t> sendStatus{0};
  std::atomic<int64_t> statusTime{0};  // ms on the manager's steady clock
  std::deque<CharString> replies;
};

// The transfer to the remote logging host.
class oManNet {
 public:
  oManNet() = default;
  oManNet(const oManNet&) = delete;
  oManNet& operator=(const oManNet&) = delete;
  virtual ~oManNet();
  // Sends the item's files; returns when the host took them, else throws one of the
  // exceptions of yundlib_ex.h.
  virtual void send(oManParser* item, bool verbose, int32_t backoffMs) = 0;
};

// The factories; a parser factory gives null for a file it cannot take up.
oManNet* yundlib_iManNet(iManSettings* settings);
oManParser* yundlib_iManData(iManSettings* settings, iManArchive* archive, const char* fileName);
oManParser* yundlib_iManMetadata(iManSettings* settings, iManArchive* archive, const char* fileName);

using yundlib_NetFactory = oManNet* (*)(iManSettings*);
using yundlib_ParserFactory = oManParser* (*)(iManSettings*, iManArchive*, const char*);

// The factories' exported names: decorated as the Windows compiler does, and as
// this compiler does.
namespace yundlib {
#ifdef _WIN32
inline constexpr const char* NET_FACTORY = "?yundlib_iManNet@@YAPAVoManNet@@PAViManSettings@@@Z";
inline constexpr const char* DATA_FACTORY =
    "?yundlib_iManData@@YAPAVoManParser@@PAViManSettings@@PAViManArchive@@PBD@Z";
inline constexpr const char* METADATA_FACTORY =
    "?yundlib_iManMetadata@@YAPAVoManParser@@PAViManSettings@@PAViManArchive@@PBD@Z";
#else
inline constexpr const char* NET_FACTORY = "_Z15yundlib_iManNetP12iManSettings";
inline constexpr const char* DATA_FACTORY = "_Z16yundlib_iManDataP12iManSettingsP11iManArchivePKc";
inline constexpr const char* METADATA_FACTORY = "_Z20yundlib_iManMetadataP12iManSettingsP11iManArchivePKc";
#endif
}  // namespace yundlib
