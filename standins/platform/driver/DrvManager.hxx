// Stand-in for the driver framework's manager: the base class of a driver program.
// `mainProcedure` owns the program from start-up to its end and calls the driver
// through the hooks of this class, of the installed HWMapper and HWService and of the
// registered DrvRsrce, always on its own thread.
//
// Start-up: connect as a driver manager; `install_HWMapper`, `install_HWService`;
// `addDpPa` per address configuration; `initialize` (false ends with
// `Manager::exit(1)`); the internal element names (see DrvRsrce.hxx); `start` (false
// ends with `Manager::exit(1)`, without main loop and `stop`); the main loop; `stop`;
// `Manager::exit(0)`.
//
// One turn of the main loop: configuration changes (DriverPlatform.hxx); due poll
// groups (`groupQuery`, else `singleQuery` per address with srcPolled); `workProc`;
// `Manager::dispatch`, in which a change of an element with an output address
// (direction 1 or 5) by anybody but `toDp` becomes an output write and later values
// of internal elements go to `hotLink2Internal`; single and general queries; a
// redundancy change to `notifyDisableCommands`; raised signals.
//
// Output write: an object of `getHWObject` with the registered hardware object's
// address, type, subindex, element count and data length (an unregistered address:
// the configuration's subindex, one element, the transformation's item size) and a
// zeroed buffer of that length, at least one pointer wide; the value converted by a
// copy of the address's transformation (`toPeriph`: a plain element at sub-index 0,
// an array element son by son at sub-indices 0 ... n - 1, a dynamic element once
// with the whole value); `writeData`; the object deleted. A value that does not
// convert, or a write that fails, is reported to the error handler.
//
// The framework owns the installed mapper and service and the address objects; it
// frees them when the manager is destroyed, also after an exit that throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "HWMapper.hxx"
#include "HWObject.hxx"
#include "HWService.hxx"
#include "Manager.hxx"

class DrvFramework;

class DrvManager : public Manager {
 public:
  DrvManager();
  ~DrvManager() override;

  // SIGINT and SIGTERM end the main loop (after the current turn); others are ignored.
  // Safe in signal context.
  void signalHandler(int sig) override;
  // The base installs a plain HWMapper.
  virtual void install_HWMapper();
  // The base installs a plain HWService.
  virtual void install_HWService();
  // A new, empty hardware object; the caller owns it.
  virtual HWObject* getHWObject() const;

  void mainProcedure(int argc, char* argv[]);

  // Converts the value of `data` with the transformation of each configuration of
  // `address`'s address text and writes it with `data`'s time (the epoch: now) to the
  // element: the item at the configuration's subindex, or for a dynamic or array
  // element the items 0 ... count - 1 appended into one list. The element's status
  // bits become `data`'s bits 0 ... 63; with the invalid bit set the element keeps
  // its value. No buffer converts as length 0. Keeps neither
  // object. False when the address has no configuration or a value did not convert.
  bool toDp(HWObject* data, HWObject* address);

  // How the following values are smoothed (recorded with them; the stand-in does
  // not smooth).
  static void setSmoothMode(int32_t mode);
  static HWMapper* getHWMapperPtr();
  static DrvManager* getSelfPtr();

 protected:
  // Install the driver's mapper and service; the framework takes them over and
  // deletes any installed before.
  void hwMapper(HWMapper* mapper);
  void hwService(HWService* service);

 private:
  std::atomic<bool> stopRequested_{false};
  std::unique_ptr<DrvFramework> framework_;
};
