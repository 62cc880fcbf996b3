#ifndef HARNWICK_QELDRVRSRCE_H
#define HARNWICK_QELDRVRSRCE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CharString.hxx"
#include "DrvRsrce.hxx"
#include "ManLogLines.h"
#include "ManMapper.h"
#include "QelFilter.h"

class qelContextFilt;
struct dpeIntern;

// Debug categories of the -m mask.
constexpr mess ITYP_DEBUGINFO = {1, 0x1};
constexpr mess ITYP_PVSSCONN = {1, 0x2};
constexpr mess ITYP_QELCONN = {1, 0x4};
constexpr mess ITYP_QELGETSET_KIV = {1, 0x8};
constexpr mess ITYP_WORKPROC_KIV = {1, 0x10};
constexpr mess ITYP_QELSET_KIV = {1, 0x20};
constexpr mess ITYP_QELTOKEN = {1, 0x40};
constexpr mess STYP_PVSSWORKPROC = {4, 0x10000};
constexpr mess STYP_PVSSPOLLER = {4, 0x20000};
constexpr mess STYP_PVSSSENDER = {4, 0x40000};
constexpr mess STYP_QELREPLYHDL = {4, 0x80000};
constexpr mess STYP_QELDEV = {4, 0x100000};
constexpr mess STYP_QELPROP = {4, 0x200000};
constexpr mess STYP_QELTAG = {4, 0x400000};
constexpr mess STYP_QELONLYERR = {4, 0x800000};

// The middleware configuration file named by -cfg; empty when none.
extern std::string g_sConfigFile;

// What the driver is told from outside: its section "ZavoClient" of the
// platform's configuration file, its command-line options, the debug mask and
// address filters, and the full names of its internal elements.
//
// `init` runs once on the main thread before any other thread; afterwards only
// the debug options change (`setArgs` of a text), while worker threads read
// them: the mask is one atomic word and each filter is swapped in whole.
class qelDrvRsrce : public DrvRsrce {
 public:
  qelDrvRsrce();
  ~qelDrvRsrce() override;

  // The platform's resources, the section, the options and the element names.
  void init(int& argc, char* argv[]);
  // Reads the section when it is the reader's current one; true when another
  // section follows it.
  bool readSection();
  // Parses -db, -m, -f and -qf; other options are left alone.
  void setArgs(int& argc, char* argv[]);
  // Replaces the debug options by those of `text`: all categories and no
  // filters, then the options the text gives.
  void setArgs(const char* text);
  // The debug options as a text: "-m 0x%08x", then " -f <filter>" and
  // " -qf <filter> " for the filters that are set.
  std::string getArgs() const;

  // cfgDefaultTCM was read.
  static bool gotDriverConfig();
  // A driver datapoint was given.
  static bool gotDriverDb();
  // The element is resolved: it has an identifier that is not all zero.
  static bool isDpeValid(const dpeIntern* entry);
  // Waits, in steps of at most 1 s, until s_Init clears or s_Exit is set.
  static void waitSCFs();
  // Clears s_Init and wakes the threads in `waitSCFs`.
  static void clearInit();
  // Wakes the threads in `waitSCFs` so they look at the flags again.
  static void wakeSCFs();
  // The work procedure is to stand still because of the redundancy state.
  static bool isBackup();
  // Forgets the last turn seen in backup state, which the process keeps
  // whatever the settings (tests).
  static void forgetBackup();

  // The framework's hooks of the internal elements (main thread).
  // The registry's size.
  int getNumberOfDpNames() override;
  // The name at `index`, valid until the next call; throws the integer 0
  // outside the registry.
  const CharString& getDpName4Query(int index) override;
  // Keeps a copy of the identifier the platform gave the name; false for a
  // name that is not registered. An all-zero identifier is logged; for the
  // filter element it also ends the wait for the filters, with none.
  bool setDpIdentifier(const CharString& name, const DpIdentifier& id) override;
  // Every name got an identifier.
  bool allIdsGot() override;
  int getNumberOfIds2Connect() override;
  // The identifier of a connected element; for the others an all-zero one
  // that lives as long as the program. Throws the integer 0 outside the registry.
  const DpIdentifier& getId2Connect(int index) override;
  // INTERNAL_DP_ID for a resolved, connected element, else 0.
  int isInternalDpId(const DpIdentifier& id) override;
  // The first value of a connected element (owned): the debug options, the
  // named context filters or the redundancy state.
  void answer4DpId(const DpIdentifier& id, Variable* value) override;

  // The first registry position holding `id`; -1 when none. An all-zero
  // identifier names no element.
  int getIndexOfHotlink(const DpIdentifier& id) const;
  // The identifier at `index`, all zero until resolved; throws the integer 0
  // outside the registry.
  const DpIdentifier& getInternalDpId(int index) const;
  // Takes a value of the element at `index` when it is drv_MainArgs or the
  // redundancy state; false for any other element.
  bool takeSetting(int index, const Variable& value);

  int32_t messCode() const { return m_cMessCode.load(std::memory_order_relaxed); }
  // The category is in the -m mask.
  bool isOn(const mess& kind) const { return (messCode() & kind.id) != 0; }
  // The address filter of messages (-f) and of general queries (-qf).
  std::shared_ptr<const qelFilt> filt() const { return std::atomic_load(&m_cFilt); }
  std::shared_ptr<const qelFilt> qryFilt() const { return std::atomic_load(&m_cQryFilt); }

  // The text for the library: null for none.
  static const char* textOrNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
  }

  int g_rootManNum = 0;
  std::optional<std::string> g_rootManDpe;
  std::optional<std::string> m_cfgKivNames;
  std::optional<std::string> m_cfgKivTestServ;
  bool m_cfgUseRbac = false;
  std::string m_cfgAppRbac = "default";
  bool m_cfgTestRbac = false;
  // Keys of the section that neither the driver nor the framework knows, with
  // their values, in file order.
  pmapper<char*> m_cfgApm;
  int64_t m_cfgMinTime = 1000;
  int64_t m_cfgMaxTime = 60000;
  static constexpr int64_t DEFAULT_WP_LOCK_TIME = 100;
  int64_t m_cfgWPLockTime = DEFAULT_WP_LOCK_TIME;
  int64_t m_cfgStatTime = 10000;
  int32_t m_cfgMaxRecvSz = 100000;
  int32_t m_cfgMaxSendSz = 10000;
  bool m_cfgInvalidEna = true;
  std::optional<std::string> m_cfgDefaultTCM;
  int64_t m_cfgPeriodManNum = 10000;
  bool m_cfgMonitorOnDNSEx = true;
  bool m_cfgMonitorOnDiscon = true;
  bool m_cfgOnChange = true;
  int64_t m_cfgSuspOnBck = 0;
  int32_t m_cfgKivDebugPrint = 0;
  // Full names of the internal elements; empty until `init` builds them.
  std::string m_cfgDpArgs;
  std::string m_cfgDpManNum;
  std::string m_cfgDpQueOvf;
  std::string m_cfgKivSetMess;
  std::string m_cfgRbacToken;
  std::string m_cfgDpSCFilters;
  std::string m_cfgDpDT;
  std::string m_cfgDpSuspOnBck;
  // The named context filters; null until the filter element's first value.
  std::unique_ptr<pmapper<qelContextFilt*>> m_cSCFilters;
  // The redundancy state value.
  int m_cSuspOnBck = 0;

 private:
  // The debug options in one piece, built aside and then published.
  struct DebugOptions;
  void parseArgs(int argc, char* argv[], DebugOptions& options);
  void publish(DebugOptions& options);

  void readEntry();
  // A lock time not below the heartbeat's period is told and replaced.
  void checkLockTime();
  void buildElementNames();
  // The registry entry at `index` is one the framework connects.
  bool isConnected(int index) const;
  // Builds the named context filters from a list of definitions (null: none),
  // re-makes every connection's acquisition method and clears s_Init.
  void takeFilters(const Variable* definitions);

  std::atomic<int32_t> m_cMessCode{0};
  std::shared_ptr<const qelFilt> m_cFilt;
  std::shared_ptr<const qelFilt> m_cQryFilt;
};

// The driver's one resources object.
extern qelDrvRsrce theRsrc;

#endif
