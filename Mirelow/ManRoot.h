// The archive manager: the platform manager and the settings interface handed to
// the plug-in. It binds the plug-in, follows its settings, runs from the connection
// through the gathering loop to the orderly end or the suspension, applies manager
// commands, reads the configuration file into archives and supervises the sending
// of their files.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CharString.hxx"
#include "ManArchive.h"
#include "ManLiveAnswer.h"
#include "ManLogLines.h"
#include "ManMutex.h"
#include "ManPlugin.h"
#include "ManSendQueue.h"
#include "ManSettingWarning.h"
#include "ManThread.h"
#include "Manager.hxx"
#include "dpeAnswerEx.h"
#include "yundlib.h"

class ManParser;

class ManRoot : public Manager, public iManSettings {
 public:
  enum class Start { Ready, End, Suspend };

  // Binds the plug-in named by `g_rootLibrary` and creates its network object; a
  // failed binding is logged and ends the run in order (`bindingFailed`).
  ManRoot();
  // Stops and joins the sender thread.
  ~ManRoot() override;

  // Binds the plug-in; throws ManException "<name>: <system message>".
  void loadLibrary(const char* name);
  // From the connection to the orderly end or the suspension.
  void run();
  // Connects to the platform; false when a stop was asked meanwhile.
  bool connect();
  // From the start-up settings to the configuration file.
  Start startUp();
  // The end after a critical fault: commands only, until `s_Exit` or `s_Hold`.
  void suspend();
  void signalHandler(int sig) override;

  // Code to `State.ev_MessageOut` unless 0, then the text logged when the kind's type
  // is not 0.
  void event(const mess& kind, int32_t code, const CharString& text);
  // Writes `State.st_StateOut` when the state changes.
  void setState(int32_t state);
  // Applies a changed `State.st_CommandIn`; a command 10 or 20 that read a refused port
  // is not recorded and is applied again when the command is delivered again.
  void command();
  // The heartbeat: the manager number to `Settings.man_Num` every `man_NumPeriod` s.
  void dpeSetNum();
  // Reads the start-up settings; throws dpeAnswerEx.
  void dpeGetSettings();
  // Dispatches in 10 ms steps for `ms` (0: no limit), applying commands (with a
  // limit also the supervision and the heartbeat), until a stop or hold flag is set.
  void idle(int64_t ms);
  // Reads the configuration file: the number of DPEs, 0 when the path is unchanged,
  // -1 on failure.
  int config();

  // "<manager datapoint>.<element>:_original.._value".
  CharString dpeGetPath(const char* element) const;

  // The gathering loop, until the stop flag is set.
  void gather();
  // The throttle asked before every query: true while a value archive switches
  // files (and `sql_BehindQuery` s after), or the platform backs up (and
  // `sql_BehindBackup` s after).
  bool isBehind();

  // A query's files join the send queue; the `ManParser` is deleted.
  void queueParser(std::unique_ptr<ManParser> parser);
  // New data of a query may join the last queued file (ManSendQueue::mergeLast).
  void mergeLast(oManParser& incoming);
  // Archive command 40: the archive's items leave the queue.
  void dropQueued(const iManArchive& archive);
  // Marks the queued files complete; with `wait`, idles until the queue is empty or
  // a flag is set.
  void flushQueue(bool wait);
  // The supervision of the first item's send.
  void checkSender();
  // The sender thread's body; its one argument is the manager.
  static void netSender(ManThread<ManRoot*>* thread);
  // Waits at most `ms` for the sender thread to end.
  void waitForSender(int32_t ms);
  // Makes another of the remote hosts current: never the current one while there
  // are others. Throws dpeAnswerEx when the choice cannot be written.
  void selectRemoteHost();
  void setRemoteHost(int32_t index);
  // The random choice among `count` hosts; null restores srand/rand.
  using HostChooser = int32_t (*)(int32_t count);
  static void setHostChooser(HostChooser chooser);
  // Queues the files left over in the archives' data paths; deletes those the
  // plug-in does not take.
  void recoverFiles();
  ManSendQueue& sendQueue() { return *m_Queue; }
  const ManSendQueue& sendQueue() const { return *m_Queue; }

  void dpeName(CharString& name, const dpe_dsc* record) override;
  const char* author() override;
  // The DPE name of a record: its `dpe`, or the element the alias stands for (the
  // alias itself when unknown) followed by `dpe`.
  static CharString recordDpeName(const dpe_dsc& record);

  bool bindingFailed() const { return m_BindingFailed; }
  const ManPlugin* plugin() const { return m_Plugin.get(); }
  oManNet* net() const { return m_Net.get(); }
  int32_t state() const { return m_State; }
  int32_t lastCommand() const { return m_LastCommand; }
  ManArchive* archive(const CharString& section) const;
  const CharString& configPath() const { return m_ConfigPath; }
  const std::vector<CharString>& remoteHosts() const { return m_RemoteHosts; }
  const std::vector<int32_t>& remotePorts() const { return m_RemotePorts; }
  int32_t numPeriod() const { return m_NumPeriod; }
  int64_t tcpTimeoutMs() const { return m_TcpTimeoutMs; }
  const CharString& dataAttributes() const { return m_DataAttributes; }
  int64_t sqlTimeoutMs() const { return m_SqlTimeoutMs; }
  int32_t behindBackup() const { return m_BehindBackup; }
  int32_t behindQuery() const { return m_BehindQuery; }
  int32_t backupStatus() const { return m_BackupStatus; }
  int32_t sqlLimit() const { return m_SqlLimit; }

 private:
  // Hooks of the live settings.
  static void setShowStatistics(ManRoot& root, const dpe_vars& value);
  static void setNumPeriod(ManRoot& root, const dpe_vars& value);
  static void setWildChars(ManRoot& root, const dpe_vars& value);
  static void setMilliResol(ManRoot& root, const dpe_vars& value);
  static void setFileSize(ManRoot& root, const dpe_vars& value);
  static void setDataSchema(ManRoot& root, const dpe_vars& value);
  static void setMetadataSchema(ManRoot& root, const dpe_vars& value);
  static void setDataPath(ManRoot& root, const dpe_vars& value);
  static void setMetadataPath(ManRoot& root, const dpe_vars& value);
  static void setTcpTimeout(ManRoot& root, const dpe_vars& value);
  static void setDataAttributes(ManRoot& root, const dpe_vars& value);
  static void setSqlTimeout(ManRoot& root, const dpe_vars& value);
  static void setBehindBackup(ManRoot& root, const dpe_vars& value);
  static void setBehindQuery(ManRoot& root, const dpe_vars& value);
  static void setCommandIn(ManRoot& root, const dpe_vars& value);
  static void setBackupStatus(ManRoot& root, const dpe_vars& value);
  static void setMaxSendTime(ManRoot& root, const dpe_vars& value);

  // The live settings, registered in their order; throws dpeAnswerEx.
  void followSettings();
  // `Settings.tcp_MaxSendTime`, which may be missing: a warning then.
  void followMaxSendTime();
  // Connects the live settings and writes the start-up values; throws dpeAnswerEx.
  void connectSettings();
  // Takes the pairs whose port is outside 1 to 65535 out of the candidate lists.
  void leaveOutUnusablePorts();
  // True for the failure of the remote host and port lists, which is only a warning.
  static bool isHostListError(const dpeAnswerEx& ex);
  // Restart wait, state 1090 and event 10002.
  void end();
  // The body of manager commands 10 and 20; false when the command is not recorded: the
  // manager stops, or the settings leave the plug-in no port (`m_PortRefused`).
  bool reread();
  // Command 20: every archive's metadata file, queued; false when the manager
  // stopped or suspended on the way.
  bool writeMetadata();
  // Start-up step 10: the sender thread and event 10001; false when it did not start.
  bool startSender();
  // One pass over the archives.
  void gatherArchives();
  // Every archive's pending command, until a stop.
  void commandArchives();
  // After a send went through (statuses 2 to 4).
  void removeSent(int32_t status);
  // selectRemoteHost with its failure as event 10212.
  void switchRemoteHost();
  // Changes what the plug-in reads while it sends (ManSendQueue::whenNotSending).
  void forPlugin(std::function<void()> change);
  // The logging service's host and port the plug-in sends to, through forPlugin.
  void useRemote(const CharString& host, int32_t port);
  // A live setting taken as it stands, with a warning (once, until a meant value comes)
  // while `unmeant`: `follows` says what it then does.
  void tellTaken(const char* setting, int32_t value, bool unmeant, const CharString& follows);
  // A code to one of the manager's own elements; nothing without a manager datapoint.
  void writeOwnCode(const char* element, int32_t code);
  // One section: its archive (made and connected when new) and its records; the
  // number of records. `fileLines`: the file line of each line.
  int configureSection(const CharString& section, pvector<CharString*>& lines, int& index,
                       const std::vector<int>& fileLines);
  // Warns of each archive of `Settings.man_ArchList` that the file left without a DPE.
  void tellArchivesWithoutDpes() const;

  std::unique_ptr<ManMutex> m_Mutex;
  std::unique_ptr<ManPlugin> m_Plugin;  // outlives what its code made
  std::unique_ptr<oManNet> m_Net;
  std::unique_ptr<ManSendQueue> m_Queue;  // items the plug-in made: before it goes
  ManThread<ManRoot*> m_Sender;
  bool m_SenderStarted = false;
  bool m_BindingFailed = false;
  std::unique_ptr<ManLiveAnswer<ManRoot>> dpeRootAnswer;
  ManSettingWarning::Once m_Warnings;
  std::vector<std::unique_ptr<ManArchive>> m_Archives;  // configuration order

  CharString m_ConfigPath;
  std::vector<CharString> m_ArchList;
  std::vector<CharString> m_RemoteHosts;
  std::vector<int32_t> m_RemotePorts;
  int32_t m_NumPeriod = 0;
  int64_t m_TcpTimeoutMs = 0;
  CharString m_DataAttributes;
  int64_t m_SqlTimeoutMs = 0;
  int32_t m_BehindBackup = 30;
  int32_t m_BehindQuery = 30;
  int32_t m_CommandIn = 0;
  int32_t m_BackupStatus = 0;
  int32_t m_SqlLimit = 65536;

  bool m_ConfigRead = false;
  CharString m_LastConfigPath;
  int32_t m_LastCommand = 0;
  // The settings last read left the plug-in no port: the single host's was refused.
  bool m_PortRefused = false;
  // Deliveries of `State.st_CommandIn`, and the one whose command read a refused port:
  // that command waits for the next delivery rather than reading at every look.
  uint64_t m_CommandDeliveries = 0;
  std::optional<uint64_t> m_RefusedDelivery;
  std::atomic<int32_t> m_State{0};
  int64_t m_Deadline = 0;  // steady ms: the restart wait ends here
  bool m_NumWritten = false;
  int64_t m_LastNumWrite = 0;  // steady ms
  // Inside a pass over the archives, commands 10 and 20 wait.
  bool m_Gathering = false;
  std::optional<int64_t> m_BehindUntil;  // steady ms; none: no throttle deadline
};
