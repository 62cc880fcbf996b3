/*
 * Connects the platform's manager to the framework. The constructor registers as a driver manager
 * and publishes itself in g_self for the static accessors. mainProcedure runs startUp, mainLoop
 * and stopService, then exits with 1 or 0. The default install hooks hand a plain mapper and
 * service to the framework, which owns them from then on.
 */
#include "DrvManager.hxx"

#include "DrvFramework.hxx"
#include "Resources.hxx"

namespace {
// Read from any thread, so no lock.
std::atomic<DrvManager*> g_self{nullptr};
}  // namespace

DrvManager::DrvManager()
    : Manager(ManagerIdentifier(DRIVER_MAN, Resources::getManNum())),
      framework_(std::make_unique<DrvFramework>(*this, stopRequested_)) {
  Resources::setManType(DRIVER_MAN);
  // The most recently constructed manager is the one the static accessors reach.
  g_self = this;
}

DrvManager::~DrvManager() {
  DrvManager* self = this;
  // Clears g_self only if it still points here, so destroying an older manager leaves a newer one
  // reachable.
  g_self.compare_exchange_strong(self, nullptr);
}

void DrvManager::signalHandler(int sig) {
  // Only sets an atomic flag, which mainLoop reads before each turn.
  if (sig == SIGINT || sig == SIGTERM) stopRequested_ = true;
}

void DrvManager::install_HWMapper() {
  hwMapper(new HWMapper);
}

void DrvManager::install_HWService() {
  hwService(new HWService);
}

HWObject* DrvManager::getHWObject() const {
  return new HWObject;
}

void DrvManager::mainProcedure(int argc, char* argv[]) {
  if (!framework_->startUp(argc, argv)) {
    Manager::exit(1);
    return;
  }
  framework_->mainLoop();
  framework_->stopService();
  Manager::exit(0);
}

bool DrvManager::toDp(HWObject* data, HWObject* address) {
  // A null object gives false without reaching the framework.
  return data && address && framework_->toDp(*data, *address);
}

void DrvManager::setSmoothMode(int32_t mode) {
  if (DrvManager* self = g_self) self->framework_->setSmoothMode(mode);
}

HWMapper* DrvManager::getHWMapperPtr() {
  DrvManager* self = g_self;
  return self ? self->framework_->mapper() : nullptr;
}

DrvManager* DrvManager::getSelfPtr() {
  return g_self;
}

void DrvManager::hwMapper(HWMapper* mapper) {
  framework_->installMapper(mapper);
}

void DrvManager::hwService(HWService* service) {
  framework_->installService(service);
}
