/*
 * Runs a driver manager from start-up to stop. startUp connects to the platform and installs the
 * mapper and service. It feeds file and queued address configurations to the mapper, calls
 * initialize, resolves and connects the internal elements, and finally calls start. mainLoop
 * repeats turn until stop, a turn limit or a run time is reached. Each turn applies queued
 * changes, polls due groups, runs workProc, dispatches the platform and acts on queued triggers.
 * Accepted configurations live in configs_, indexed by address text in byAddress_, with output
 * elements connected through outputLink_ and poll periods in pollDue_; addConfig and removeElement
 * keep all three in step.
 */
#include "DrvFramework.hxx"

#include <algorithm>
#include <exception>

#include "AddressFile.hxx"
#include "BitVar.hxx"
#include "DriverState.hxx"
#include "DrvManager.hxx"
#include "ErrHdl.hxx"
#include "PlatformClock.hxx"

namespace {
// Longest wait of a dispatch in one turn.
constexpr int32_t kTurnWaitUs = 10000;
// Platform time that the connection, the names and the first values may take at start-up.
constexpr int64_t kStartUpWaitMs = 10000;
// A config number the datapoint store does not carry, so an identifier with it has no
// element type.
constexpr int32_t kUntypedConfig = 2;

// done is checked first, so it returns true at once when done already holds, even if stop is set.
// Otherwise it dispatches between checks so that callbacks can make done true. It returns false on
// stop or after kStartUpWaitMs of platform time from the call; for example, started at 5000 ms and
// still not done at 15000 ms gives false.
template <class Done>
bool waitUntil(const std::atomic<bool>& stop, Done done) {
  const int64_t start = PlatformClock::nowMs();
  while (!done()) {
    if (stop || PlatformClock::nowMs() - start >= kStartUpWaitMs) return false;
    Manager::dispatch(0, kTurnWaitUs);
  }
  return true;
}
}  // namespace

bool isOutputDirection(uint8_t direction) {
  return direction == 1 || direction == 5;
}

void reportDriverError(const CharString& where, const CharString& what) {
  ErrHdl::error(1, 1, DriverPlatform::ERROR_CODE, where, what);
}

DrvFramework::DrvFramework(DrvManager& manager, const std::atomic<bool>& stop)
    : manager_(manager),
      stop_(stop),
      internalLink_(*this),
      outputLink_(*this),
      echoes_(std::make_shared<Echoes>()) {}

// The answer objects go with the framework, so the platform is to hold nothing for them.
DrvFramework::~DrvFramework() {
  // Iterates over a copy, because disconnectOutput erases from outputIds_.
  for (const DpIdentifier& id : std::vector<DpIdentifier>(outputIds_)) disconnectOutput(id);
  disconnectInternals();
}

void DrvFramework::installMapper(HWMapper* mapper) {
  // Resetting with the pointer already owned would delete it and keep it, so the same pointer is
  // ignored.
  if (mapper != mapper_.get()) mapper_.reset(mapper);
}

void DrvFramework::installService(HWService* service) {
  if (service != service_.get()) service_.reset(service);
}

bool DrvFramework::startUp(int argc, char* argv[]) {
  // A resource the driver registered is used; otherwise the framework owns a default one.
  rsrc_ = DrvRsrce::registered();
  if (!rsrc_) {
    ownRsrc_ = std::make_unique<DrvRsrce>();
    rsrc_ = ownRsrc_.get();
  }
  if (!connectManager()) {
    reportDriverError("DrvManager::mainProcedure", "no connection to the data and event managers");
    return false;
  }
  driverState().recordHook("install_HWMapper");
  manager_.install_HWMapper();
  driverState().recordHook("install_HWService");
  manager_.install_HWService();
  // Overridden install hooks may skip hwMapper or hwService; start-up then ends.
  if (!mapper_ || !service_) {
    reportDriverError("DrvManager::mainProcedure", "no hardware mapper or service installed");
    return false;
  }
  const CharString file = driverState().addressFile();
  // An empty path reads no file. An exception from reading or adding is reported and start-up goes
  // on, keeping any configurations added before it.
  if (!file.isEmpty()) {
    try {
      const std::vector<AddressConfig> configs = readAddressConfigs(file);
      // Room for them all at once: the tables do not rehash while they grow.
      byAddress_.reserve(configs.size());
      mapper_->reserve(configs.size());
      for (const AddressConfig& config : configs) addConfig(config);
    } catch (const std::exception& e) {
      reportDriverError("DrvManager::mainProcedure", e.what());
    }
  }
  // Queued changes reach the mapper before initialize, after the file's configurations.
  applyConfigChanges();
  driverState().recordHook("initialize");
  if (!service_->initialize(argc, argv)) return false;
  if (!resolveNames()) {
    reportDriverError("DrvManager::mainProcedure", "internal element names not resolved");
    return false;
  }
  connectInternals();
  driverState().recordHook("start");
  return service_->start();
}

bool DrvFramework::connectManager() {
  Manager::connectToData(0);
  Manager::connectToEvent();
  return waitUntil(stop_, [] { return Manager::getManagerState() == STATE_RUNNING; });
}

bool DrvFramework::resolveNames() {
  // Each attempt asks for every name again and sets its identifier, giving a name that is not
  // found a null identifier. It repeats, dispatching in between, until allIdsGot is true or the
  // wait ends.
  return waitUntil(stop_, [this] {
    DriverState& state = driverState();
    state.recordHook("getNumberOfDpNames");
    const int count = rsrc_->getNumberOfDpNames();
    for (int i = 0; i < count; ++i) {
      state.recordHook("getDpName4Query");
      const CharString name = rsrc_->getDpName4Query(i);
      DpIdentifier id;
      if (!Manager::getId(name, id)) id = DpIdentifier();
      state.recordHook("setDpIdentifier");
      rsrc_->setDpIdentifier(name, id);
    }
    state.recordHook("allIdsGot");
    return rsrc_->allIdsGot();
  });
}

void DrvFramework::connectInternals() {
  DriverState& state = driverState();
  state.recordHook("getNumberOfIds2Connect");
  const int count = rsrc_->getNumberOfIds2Connect();
  for (int i = 0; i < count; ++i) {
    state.recordHook("getId2Connect");
    const DpIdentifier id = rsrc_->getId2Connect(i);
    // Null identifiers, from names that did not resolve, are not connected.
    if (id.isNull()) continue;
    DpIdentList ids;
    ids.append(id);
    if (Manager::dpConnect(ids, Manager::eventId, &internalLink_, true)) {
      // Kept so that disconnectInternals can remove exactly the accepted connections.
      internalIds_.push_back(id);
    } else {
      connectFailed("connection refused");
    }
  }
  // First values that come later still reach answer4DpId.
  waitUntil(stop_, [this] { return internalLink_.answers() >= internalIds_.size(); });
}

void DrvFramework::disconnectInternals() {
  if (internalIds_.empty()) return;
  DpIdentList ids;
  for (const DpIdentifier& id : internalIds_) ids.append(id);
  Manager::dpDisconnect(ids, &internalLink_, Manager::eventId);
  internalIds_.clear();
}

void DrvFramework::connectFailed(const CharString& reason) {
  reportDriverError("DrvManager::mainProcedure", CharString("internal element not connected: ") + reason);
}

void DrvFramework::firstValue(const DpIdentifier& id, const Variable* value) {
  driverState().recordHook("answer4DpId");
  rsrc_->answer4DpId(id, value ? value->clone() : nullptr);
}

void DrvFramework::laterValue(const DpIdentifier& id, const Variable* value) {
  driverState().recordHook("isInternalDpId");
  // Only identifiers that the resource reports as internal go to the service.
  if (rsrc_->isInternalDpId(id) != DrvRsrce::INTERNAL_DP_ID) return;
  driverState().recordHook("hotLink2Internal");
  service_->hotLink2Internal(id, value ? value->clone() : nullptr);
}

void DrvFramework::addConfig(const AddressConfig& config) {
  DpIdentifier id;
  // An unknown element is reported and its configuration is dropped.
  if (!Manager::getId(config.element, id)) {
    reportDriverError("DrvManager::addDpPa", config.element + " - no such element");
    return;
  }
  if (config.elementTypeFails) id.setConfig(kUntypedConfig);
  auto conf = std::make_unique<PeriphAddr>(config.address, config.transformationType, config.mode, config.subindex);
  DriverState& state = driverState();
  // The refusal mark lasts only for the addDpPa call and is removed whether or not it was
  // accepted. A refused configuration's address object is freed when conf leaves scope.
  if (config.baseRefuses) state.markRefused(conf.get());
  state.recordHook("addDpPa");
  const bool accepted = mapper_->addDpPa(id, conf.get());
  state.forgetRefused(conf.get());
  if (!accepted) return;
  // An element gets an output connection only after the mapper accepted it.
  if (isOutputDirection(conf->getDirection())) connectOutput(id);
  // A new period is first due one period from now, while an existing period keeps its schedule.
  // For example, pollMs 500 added at 1000 ms is due at 1500 ms.
  if (config.pollMs > 0 && pollDue_.count(config.pollMs) == 0) {
    pollDue_[config.pollMs] = PlatformClock::nowMs() + config.pollMs;
  }
  // configs_ is a list, so the pointer put into byAddress_ stays valid as more configurations are
  // added.
  const Active& active = configs_.emplace_back(Active{config.element, id, std::move(conf), config.pollMs});
  byAddress_.add(active.conf->getAddress().str(), &active);
}

void DrvFramework::removeElement(const CharString& element) {
  // Removes every configuration of the element. Each one is cleared in the mapper and removed from
  // the index before erase, so byAddress_ never holds a freed pointer.
  for (auto active = configs_.begin(); active != configs_.end();) {
    if (active->element != element) {
      ++active;
      continue;
    }
    driverState().recordHook("clrDpPa");
    mapper_->clrDpPa(active->dpId, active->conf.get());
    unindex(*active);
    active = configs_.erase(active);
  }
  // Disconnects an output only when no remaining output configuration uses the identifier. It
  // iterates over a copy because disconnectOutput erases.
  for (const DpIdentifier& id : std::vector<DpIdentifier>(outputIds_)) {
    const bool used = std::any_of(configs_.begin(), configs_.end(), [&](const Active& other) {
      return other.dpId == id && isOutputDirection(other.conf->getDirection());
    });
    if (!used) disconnectOutput(id);
  }
  // Poll periods that no remaining configuration uses stop being scheduled.
  for (auto group = pollDue_.begin(); group != pollDue_.end();) {
    const uint32_t period = group->first;
    const bool used =
        std::any_of(configs_.begin(), configs_.end(), [&](const Active& other) { return other.pollMs == period; });
    group = used ? std::next(group) : pollDue_.erase(group);
  }
}

void DrvFramework::unindex(const Active& active) {
  byAddress_.remove(active.conf->getAddress().str(), &active);
}

void DrvFramework::connectOutput(const DpIdentifier& id) {
  // One connection per identifier, however many configurations share it.
  if (isOutputConnected(id)) return;
  DpIdentList ids;
  ids.append(id);
  if (!Manager::dpConnect(ids, Manager::eventId, &outputLink_, false)) {
    reportDriverError("DrvManager::addDpPa", "output element not connected");
    return;
  }
  // Recorded only on success, so a failed connection is retried by the next accepted configuration
  // of that element.
  outputIds_.push_back(id);
}

void DrvFramework::disconnectOutput(const DpIdentifier& id) {
  DpIdentList ids;
  ids.append(id);
  Manager::dpDisconnect(ids, &outputLink_, Manager::eventId);
  outputIds_.erase(std::remove(outputIds_.begin(), outputIds_.end(), id), outputIds_.end());
}

bool DrvFramework::isOutputConnected(const DpIdentifier& id) const {
  return std::find(outputIds_.begin(), outputIds_.end(), id) != outputIds_.end();
}

void DrvFramework::mainLoop() {
  const int64_t start = PlatformClock::nowMs();
  DriverState& state = driverState();
  while (!stop_) {
    const uint64_t turnLimit = state.turnLimit();
    const int64_t runTime = state.runTime();
    // With a limit of 3, turns 1 to 3 run and the check before a fourth breaks the loop.
    if (turnLimit > 0 && turns_ >= turnLimit) break;
    // Run time is measured from the start of mainLoop, and is checked only between turns.
    if (runTime > 0 && PlatformClock::nowMs() - start >= runTime) break;
    turn();
  }
}

void DrvFramework::turn() {
  applyConfigChanges();
  pollDueGroups();
  driverState().recordHook("workProc");
  service_->workProc();
  Manager::dispatch(0, kTurnWaitUs);
  actOnTriggers();
  ++turns_;
  // The callback is copied out of the state and gets the number of turns completed, including this
  // one.
  if (const auto callback = driverState().betweenTurns()) callback(turns_);
}

void DrvFramework::applyConfigChanges() {
  DriverState& state = driverState();
  // Removals run before additions, so a remove and re-add of one element in the same batch ends
  // with the new configuration.
  for (const CharString& element : state.takeRemovedElements()) removeElement(element);
  for (const AddressConfig& config : state.takeAddedAddresses()) addConfig(config);
}

void DrvFramework::pollDueGroups() {
  const int64_t now = PlatformClock::nowMs();
  // The next due time is now plus the period, not the old due time plus the period, so late turns
  // do not catch up. For example, period 100, due at 1000, and now 1250 give a next due time of
  // 1350.
  for (auto& [period, due] : pollDue_) {
    if (due > now) continue;
    due = now + period;
    driverState().recordHook("groupQuery");
    // When groupQuery returns true the service handled the group; otherwise each configuration of
    // that period gets a single query.
    if (service_->groupQuery(period)) continue;
    for (const Active& active : configs_) {
      if (active.pollMs == period) query(active.conf->getAddress(), srcPolled);
    }
  }
}

void DrvFramework::query(const CharString& address, ObjectSourceType source) {
  driverState().recordHook("getHWObject");
  // The object is deleted after singleQuery returns, and a null object skips the query.
  const std::unique_ptr<HWObject> object(manager_.getHWObject());
  if (!object) return;
  object->setAddress(address);
  object->setObjSrcType(source);
  driverState().recordHook("singleQuery");
  service_->singleQuery(object.get());
}

void DrvFramework::actOnTriggers() {
  DriverState& state = driverState();
  for (const CharString& address : state.takeSingleQueries()) query(address, srcSingleQ);
  if (state.takeGeneralQuery()) {
    const BitVar trigger(true);
    state.recordHook("generalQuery");
    service_->generalQuery(DpIdentifier(), &trigger);
  }
  if (const auto redundancy = state.takeRedundancyChange()) {
    state.recordHook("notifyDisableCommands");
    service_->notifyDisableCommands(*redundancy);
  }
  // Signals go to Manager::sigHdl in the order they were raised.
  for (const int sig : state.takeSignals()) Manager::sigHdl(sig);
}

void DrvFramework::stopService() {
  driverState().recordHook("stop");
  service_->stop();
}
