#include "DriverPlatform.hxx"

#include "AddressFile.hxx"
#include "DriverState.hxx"
#include "Platform.hxx"

void DriverPlatform::reset() {
  // The platform is reset first and the driver state after it, so that neither keeps anything from
  // the previous run.
  Platform::reset();
  driverState().reset();
}

void DriverPlatform::addAddress(const AddressConfig& config) {
  driverState().addAddress(config);
}

void DriverPlatform::refuseConfig(const PeriphAddr* conf, bool refuse) {
  // `refuse` true adds the configuration to the refused ones, false takes it out again.
  if (refuse) {
    driverState().markRefused(conf);
  } else {
    driverState().forgetRefused(conf);
  }
}

void DriverPlatform::removeAddress(const CharString& element) {
  driverState().removeAddress(element);
}

std::vector<AddressConfig> DriverPlatform::readAddressFile(const char* path) {
  return readAddressConfigs(path);
}

void DriverPlatform::singleQuery(const CharString& address) {
  driverState().singleQuery(address);
}

void DriverPlatform::generalQuery() {
  driverState().generalQuery();
}

void DriverPlatform::setRedundancy(uint32_t value) {
  driverState().setRedundancy(value);
}

void DriverPlatform::raiseSignal(int sig) {
  driverState().raiseSignal(sig);
}

void DriverPlatform::setBetweenTurns(TurnCallback callback) {
  driverState().setBetweenTurns(std::move(callback));
}

void DriverPlatform::stopAfterTurns(uint64_t turns) {
  driverState().stopAfterTurns(turns);
}

void DriverPlatform::setRunTime(int64_t ms) {
  driverState().setRunTime(ms);
}

std::vector<std::string> DriverPlatform::hookCalls() {
  return driverState().hookCalls();
}

std::vector<ToDpRecord> DriverPlatform::toDpCalls() {
  return driverState().toDpCalls();
}

std::vector<ToPeriphRecord> DriverPlatform::toPeriphCalls() {
  return driverState().toPeriphCalls();
}

std::vector<WriteDataRecord> DriverPlatform::writeDataCalls() {
  return driverState().writeDataCalls();
}

void DriverPlatform::clearRecords() {
  driverState().clearRecords();
}

void DriverPlatform::keepRecords(bool keep) {
  driverState().keepRecords(keep);
}
