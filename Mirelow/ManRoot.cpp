/*
 * The manager's construction, its start-up settings, its live settings and its writes to its own
 * elements. The constructor builds the mutex, the send queue, the plug-in and its network object,
 * and records a failure in `m_BindingFailed` instead of throwing. `dpeGetSettings` reads the
 * start-up values and the remote host lists, `followSettings` registers each live setting with a
 * static hook, and `connectSettings` then connects them. Hooks that change what the plug-in reads
 * go through `forPlugin`, which hands them to the send queue when there is one; the other hooks
 * set the manager's own fields directly.
 */
#include "ManRoot.h"

#include <algorithm>
#include <climits>

#include "ManClock.h"
#include "ManCommon.h"
#include "ManEscape.h"
#include "ManElements.h"
#include "ManGlobals.h"
#include "LogMask.h"
#include "ManKinds.h"
#include "ManOsError.h"
#include "ManSettingWarning.h"
#include "ManSettingsText.h"
#include "Resources.hxx"
#include "dpeAnswer.h"

namespace {

// Holder type codes of the settings.
constexpr int INT = 3;
constexpr int DYN_INT = 4;
constexpr int TEXT = 16;
constexpr int DYN_TEXT = 17;

// The send queue's mutex: every Mirelow of a computer shares this key.
constexpr int32_t MUTEX_KEY = 80000;
constexpr int32_t DEFAULT_MAX_SEND_TIME_MS = 30000;
constexpr int32_t MAX_PORT = 65535;

const char* const HOST_LIST = "Settings.tcp_RemoteHostList:_original.._value";
const char* const PORT_LIST = "Settings.tcp_RemotePortList:_original.._value";

// Seconds of a setting as milliseconds, within the range of int32_t.
int32_t secondsToMs32(int32_t seconds) {
  // The product is formed in int64_t. For example, 3000000 s gives 3000000000 ms, which is clamped
  // to 2147483647.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{seconds} * 1000, INT32_MIN, INT32_MAX));
}

bool isPort(int32_t port) {
  // 0, negatives and 65536 or above are refused rather than wrapped.
  return port >= 1 && port <= MAX_PORT;
}

std::vector<CharString> toTexts(pvector<char*>& values) {
  std::vector<CharString> texts;
  for (int i = 0; i < values.len(); ++i) texts.emplace_back(values.get(i));
  return texts;
}

}  // namespace

ManRoot::ManRoot() : Manager(ManagerIdentifier(API_MAN, Resources::getManNum())) {
  // The destructor clears `theRoot` only while it still points here.
  theRoot = this;
  g_rootDebugMask = 0;
  try {
    // Order matters: the queue is built on the mutex, and `m_Net` comes from the loaded plug-in. A
    // throw leaves the later members null; for example, a failed `loadLibrary` leaves `m_Net` null
    // while `m_Queue` exists.
    m_Mutex = std::make_unique<ManMutex>(MUTEX_KEY);
    m_Queue = std::make_unique<ManSendQueue>(*m_Mutex, *this);
    loadLibrary(g_rootLibrary);
    m_Net.reset(m_Plugin->net()(this));
  } catch (const ManOsError& ex) {
    log(ETYP_ANY, ex.what(), false);
    m_BindingFailed = true;
  } catch (const ManException& ex) {
    log(ETYP_ANY, ex.mess(), false);
    m_BindingFailed = true;
  }
}

ManRoot::~ManRoot() {
  // The stop flag is set before the join, and only a started thread is joined.
  if (m_SenderStarted) {
    s_Exit = true;
    m_Sender.join();
  }
  // The live settings are disconnected here, while all other members still exist.
  if (dpeRootAnswer) dpeRootAnswer->disconnect();
  if (theRoot == this) theRoot = nullptr;
}

void ManRoot::loadLibrary(const char* name) {
  m_Plugin = std::make_unique<ManPlugin>(name);
}

CharString ManRoot::dpeGetPath(const char* element) const {
  return ManElements::path(g_rootManDpe, element);
}

ManArchive* ManRoot::archive(const CharString& section) const {
  for (const auto& archive : m_Archives) {
    // The first archive of that name, in configuration order; null when there is none.
    if (archive->name == section) return archive.get();
  }
  return nullptr;
}

// Without -db the manager has no elements: its start-up said so once, and the bare
// element names would reach another datapoint's.
void ManRoot::writeOwnCode(const char* element, int32_t code) {
  if (!g_rootManDpe.isEmpty()) ManElements::writeCode(dpeGetPath(element), code);
}

void ManRoot::event(const mess& kind, int32_t code, const CharString& text) {
  if (code != 0) writeOwnCode("State.ev_MessageOut", code);
  if (kind.type != 0) log(kind, text, false);
}

void ManRoot::setState(int32_t state) {
  if (state == m_State) return;
  m_State = state;
  writeOwnCode("State.st_StateOut", state);
}

void ManRoot::dpeSetNum() {
  if (s_Exit || s_Hold) return;
  const int64_t now = steadyTimeMs();
  // For example, with a period of 5, a last write at 10000 ms and now 14999 ms, 4 < 5 skips the
  // write; at 15000 ms it writes. The first call always writes, and a period of 0 or less writes
  // at every call.
  if (m_NumWritten && (now - m_LastNumWrite) / 1000 < m_NumPeriod) return;
  writeOwnCode("Settings.man_Num", g_rootManNum);
  m_NumWritten = true;
  m_LastNumWrite = now;
}

void ManRoot::dpeGetSettings() {
  DpIdentifier id;
  // The platform would only tell that the empty name does not exist.
  if (g_rootManDpe.isEmpty()) throw dpeAnswerEx("No manager datapoint: the option -db is missing");
  dpeAnswer::dpeExists(g_rootManDpe, id);
  // The setting's text is appended to the project directory as it stands.
  m_ConfigPath = Resources::getProjDir() + dpeAnswer::dpeGetTextValue(dpeGetPath("Settings.man_ConfigPath"));
  pvector<char*> archList;
  dpeAnswer::dpeGetDynTextValue(dpeGetPath("Settings.man_ArchList"), archList);
  m_ArchList = toTexts(archList);
  const CharString localHost = dpeAnswer::dpeGetTextValue(dpeGetPath("Settings.tcp_LocalHost"));
  // `localHost` is captured by value because `forPlugin` may run the change later.
  forPlugin([this, localHost] { tcp_LocalHost = localHost; });
  pvector<char*> hosts;
  dpeAnswer::dpeGetDynTextValue(dpeGetPath("Settings.tcp_RemoteHostList"), hosts);
  ivector<int> ports;
  dpeAnswer::dpeGetDynIntValue(dpeGetPath("Settings.tcp_RemotePortList"), ports);
  m_RemoteHosts = toTexts(hosts);
  m_RemotePorts.clear();
  m_PortRefused = false;
  for (int i = 0; i < ports.len(); ++i) m_RemotePorts.push_back(ports.get(i));
  // Lists of different lengths are not filtered; they fall to the single-host setting below.
  if (m_RemoteHosts.size() == m_RemotePorts.size()) leaveOutUnusablePorts();
  // For example, hosts [a, b] with ports [80] differ in size, and hosts [a] with ports [0] filter
  // to empty; both use `tcp_RemoteHost` and `tcp_RemotePort`.
  if (m_RemoteHosts.empty() || m_RemoteHosts.size() != m_RemotePorts.size()) {
    m_RemoteHosts.clear();
    m_RemotePorts.clear();
    const CharString host = dpeAnswer::dpeGetTextValue(dpeGetPath("Settings.tcp_RemoteHost"));
    const int32_t port = dpeAnswer::dpeGetIntValue(dpeGetPath("Settings.tcp_RemotePort"));
    // Taken modulo 65536 by a plug-in, such a port would reach one nobody named: the
    // plug-in gets none (0) until the settings are read again.
    m_PortRefused = !isPort(port);
    if (!m_PortRefused) {
      useRemote(host, port);
    } else {
      ManSettingWarning::warn(g_rootManDpe, "Settings.tcp_RemotePort", ManSettingWarning::number(int64_t{port}),
                              "is no port and is refused; no file is sent until a command 10 or 20 reads a "
                              "usable one");
      useRemote(host, 0);
    }
    // The fallback host is already in use when this throws. The text names both lists so that
    // `isHostListError` recognises it.
    throw dpeAnswerEx(CharString(HOST_LIST) + ", " + PORT_LIST + " are wrong");
  }
}

// No connection can be made to such a port: its host is left out with a warning
// rather than tried in vain every send.
void ManRoot::leaveOutUnusablePorts() {
  // The kept pairs are compacted in place in their order. For example, ports [80, 0, 443] with
  // hosts [a, b, c] give [a, c] and [80, 443], with one warning for b.
  size_t kept = 0;
  for (size_t i = 0; i < m_RemotePorts.size(); ++i) {
    const int32_t port = m_RemotePorts[i];
    if (isPort(port)) {
      m_RemoteHosts[kept] = m_RemoteHosts[i];
      m_RemotePorts[kept] = port;
      ++kept;
      continue;
    }
    ManSettingWarning::warn(
        g_rootManDpe, "Settings.tcp_RemotePortList", ManSettingWarning::number(int64_t{port}),
        "is no port and is refused; its host " + ManEscape::forLog(m_RemoteHosts[i]) + " is left out");
  }
  m_RemoteHosts.resize(kept);
  m_RemotePorts.resize(kept);
}

bool ManRoot::isHostListError(const dpeAnswerEx& ex) {
  const std::string text = ex.mess();
  // The failure is recognised by finding either list path in the message text.
  return text.find(HOST_LIST) != std::string::npos || text.find(PORT_LIST) != std::string::npos;
}

void ManRoot::followSettings() {
  // Each setting is registered with its holder type code, which must match the element's type. The
  // answer reaches `dpeRootAnswer` only after every follow succeeded; a throw discards it.
  auto answer = std::make_unique<ManLiveAnswer<ManRoot>>(*this);
  answer->follow(dpeGetPath("Settings.man_ShowStatistics"), TEXT, &setShowStatistics);
  answer->follow(dpeGetPath("Settings.man_NumPeriod"), INT, &setNumPeriod);
  answer->follow(dpeGetPath("Settings.man_WildChars"), TEXT, &setWildChars);
  answer->follow(dpeGetPath("Settings.man_MilliResol"), INT, &setMilliResol);
  answer->follow(dpeGetPath("Settings.tcp_FileSize"), INT, &setFileSize);
  answer->follow(dpeGetPath("Settings.tcp_DataSchema"), DYN_TEXT, &setDataSchema);
  answer->follow(dpeGetPath("Settings.tcp_MetadataSchema"), DYN_TEXT, &setMetadataSchema);
  answer->follow(dpeGetPath("Settings.tcp_DataPath"), TEXT, &setDataPath);
  answer->follow(dpeGetPath("Settings.tcp_MetadataPath"), TEXT, &setMetadataPath);
  answer->follow(dpeGetPath("Settings.tcp_Timeout"), INT, &setTcpTimeout);
  answer->follow(dpeGetPath("Settings.sql_DataAttributes"), TEXT, &setDataAttributes);
  answer->follow(dpeGetPath("Settings.sql_Timeout"), INT, &setSqlTimeout);
  answer->follow(dpeGetPath("Settings.sql_BehindBackup"), INT, &setBehindBackup);
  answer->follow(dpeGetPath("Settings.sql_BehindQuery"), INT, &setBehindQuery);
  answer->follow(dpeGetPath("State.st_CommandIn"), INT, &setCommandIn);
  // The empty datapoint name gives the platform's backup status, not one of the manager's
  // elements.
  answer->follow(ManElements::path(CharString(), "_DataManager.Backup.Status"), INT, &setBackupStatus);
  dpeRootAnswer = std::move(answer);
}

void ManRoot::followMaxSendTime() {
  try {
    // This uses `dpeRootAnswer`, so `followSettings` must come first. A missing element is only a
    // warning here.
    dpeRootAnswer->follow(dpeGetPath("Settings.tcp_MaxSendTime"), INT, &setMaxSendTime);
  } catch (const dpeAnswerEx& ex) {
    log(WTYP_ANY, ex.mess(), false);
  }
}

void ManRoot::connectSettings() {
  const CharString numPeriod = dpeGetPath("Settings.man_NumPeriod");
  // The period is read before the connection and written back unchanged after it. `m_State` is set
  // to match the written state, so `setState` will not write it again.
  const int period = dpeAnswer::dpeGetIntValue(numPeriod);
  dpeRootAnswer->connect();
  dpeAnswer::dpeSetValue(numPeriod, period);
  dpeAnswer::dpeSetValue(dpeGetPath("State.st_StateOut"), static_cast<int>(ST_STARTED));
  m_State = ST_STARTED;
}

void ManRoot::setShowStatistics(ManRoot&, const dpe_vars& value) {
  int32_t mask = 0;
  // A text that does not parse leaves the mask as it was.
  if (parseLogMask(ManElements::text(value), mask)) g_rootDebugMask = static_cast<uint32_t>(mask);
}

// Below 1 the heartbeat is written at every look, up to every 10 ms.
void ManRoot::setNumPeriod(ManRoot& root, const dpe_vars& value) {
  root.m_NumPeriod = ManElements::integer(value);
  root.tellTaken("Settings.man_NumPeriod", root.m_NumPeriod, root.m_NumPeriod < 1,
                 "is no period above 0 s; Settings.man_Num is written at every look, up to every 10 ms");
}

void ManRoot::tellTaken(const char* setting, int32_t value, bool unmeant, const CharString& follows) {
  // A meant value calls `accepted`, so a later unmeant one is warned of again.
  if (!unmeant) {
    m_Warnings.accepted(setting);
    return;
  }
  m_Warnings.warn(g_rootManDpe, setting, ManSettingWarning::number(int64_t{value}), follows);
}

void ManRoot::forPlugin(std::function<void()> change) {
  // Without a queue, which can happen when construction failed before it, the change applies at
  // once.
  if (m_Queue) {
    m_Queue->whenNotSending(std::move(change));
  } else {
    change();
  }
}

void ManRoot::useRemote(const CharString& host, int32_t port) {
  forPlugin([this, host, port] {
    tcp_RemoteHost = host;
    tcp_RemotePort = port;
  });
  // A refused port was told once; every send to it would fail and be told again.
  if (m_Queue) m_Queue->setRemoteUsable(isPort(port));
}

void ManRoot::setWildChars(ManRoot& root, const dpe_vars& value) {
  // The value is converted now and captured by value; only `root` is captured by reference.
  root.forPlugin([&root, text = ManElements::text(value)] { root.man_WildChars = text; });
}

void ManRoot::setMilliResol(ManRoot& root, const dpe_vars& value) {
  root.forPlugin([&root, number = ManElements::integer(value)] { root.man_MilliResol = number; });
}

void ManRoot::setFileSize(ManRoot& root, const dpe_vars& value) {
  root.forPlugin([&root, size = ManElements::integer(value)] { root.tcp_FileSize = size; });
}

void ManRoot::setDataSchema(ManRoot& root, const dpe_vars& value) {
  root.forPlugin([&root, texts = ManElements::texts(value)] { root.tcp_DataSchema = texts; });
}

void ManRoot::setMetadataSchema(ManRoot& root, const dpe_vars& value) {
  root.forPlugin([&root, texts = ManElements::texts(value)] { root.tcp_MetadataSchema = texts; });
}

void ManRoot::setDataPath(ManRoot& root, const dpe_vars& value) {
  root.forPlugin([&root, text = ManElements::text(value)] { root.tcp_DataPath = text; });
}

void ManRoot::setMetadataPath(ManRoot& root, const dpe_vars& value) {
  root.forPlugin([&root, text = ManElements::text(value)] { root.tcp_MetadataPath = text; });
}

void ManRoot::setTcpTimeout(ManRoot& root, const dpe_vars& value) {
  const int32_t seconds = ManElements::integer(value);
  // The product is formed in int64_t, so it cannot overflow. Negative values are stored as they
  // are.
  root.m_TcpTimeoutMs = int64_t{seconds} * 1000;
  root.tellTaken("Settings.tcp_Timeout", seconds, seconds < 0,
                 "is negative; a send is waited for without a limit, as with 0");
}

void ManRoot::setDataAttributes(ManRoot& root, const dpe_vars& value) {
  std::vector<CharString> refused;
  // `quoteAttributes` returns the accepted text and fills `refused`; each refused attribute is
  // logged escaped.
  root.m_DataAttributes = ManSettingsText::quoteAttributes(ManElements::text(value), refused);
  for (const CharString& attribute : refused) {
    log(WTYP_ANY,
        "Settings.sql_DataAttributes: the attribute " + ManEscape::forLog(attribute) + " holds a quote and is left out",
        false);
  }
}

void ManRoot::setSqlTimeout(ManRoot& root, const dpe_vars& value) {
  const int32_t seconds = ManElements::integer(value);
  root.m_SqlTimeoutMs = int64_t{seconds} * 1000;
  root.tellTaken("Settings.sql_Timeout", seconds, seconds < 0,
                 "is negative; a query is waited for without a limit, as with 0");
}

void ManRoot::setBehindBackup(ManRoot& root, const dpe_vars& value) {
  // Any integer is stored, with no range check and no warning.
  root.m_BehindBackup = ManElements::integer(value);
}

void ManRoot::setBehindQuery(ManRoot& root, const dpe_vars& value) {
  const int32_t seconds = ManElements::integer(value);
  root.m_BehindQuery = seconds;
  root.tellTaken("Settings.sql_BehindQuery", seconds, seconds < 0,
                 "is negative; a continuous range ends ahead of the clock by as much, and the rows stamped "
                 "there after it was read are missed");
}

void ManRoot::setCommandIn(ManRoot& root, const dpe_vars& value) {
  root.m_CommandIn = ManElements::integer(value);
  // This counts each delivery, even of an unchanged value, so a repeated command differs from
  // `m_RefusedDelivery`.
  ++root.m_CommandDeliveries;
}

void ManRoot::setBackupStatus(ManRoot& root, const dpe_vars& value) {
  root.m_BackupStatus = ManElements::integer(value);
}

void ManRoot::setMaxSendTime(ManRoot& root, const dpe_vars& value) {
  const int32_t seconds = ManElements::integer(value);
  // For example, 0 or -5 gives 30000 ms, 45 gives 45000 ms, and 3000000 is clamped to 2147483647.
  const int32_t ms = seconds < 1 ? DEFAULT_MAX_SEND_TIME_MS : secondsToMs32(seconds);
  root.forPlugin([&root, ms] { root.tcp_MaxSendTime = ms; });
}

void ManRoot::dpeName(CharString& name, const dpe_dsc* record) {
  // A null record gives an empty name.
  name = record == nullptr ? CharString() : recordDpeName(*record);
}

const char* ManRoot::author() {
  return g_rootAuthor.c_str();
}

CharString ManRoot::recordDpeName(const dpe_dsc& record) {
  // Without an alias, the name is `dpe` alone. Otherwise it is the alias's element name, or the
  // alias itself when `getName` fails, followed by `dpe`.
  if (record.alias.isEmpty()) return record.dpe;
  CharString name;
  if (!Manager::getName(record.alias, name)) name = record.alias;
  name += record.dpe;
  return name;
}
