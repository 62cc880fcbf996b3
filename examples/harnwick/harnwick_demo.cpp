// The Harnwick demo: the client driver runs on the stand-ins of the platform, its
// driver framework and the middleware client library, with the sample project of
// this folder. A watcher, another manager of the platform, prints each change of the
// plant's elements, then sets the output element; the framework's stop control ends
// the driver.
//
//   harnwick_demo <project directory>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DemoLines.h"
#include "DpStore.hxx"
#include "DriverPlatform.hxx"
#include "HWObject.hxx"
#include "HarnwickMain.h"
#include "IntegerVar.hxx"
#include "Manager.hxx"
#include "Platform.hxx"
#include "TextVar.hxx"
#include "WaitForAnswer.hxx"
#include "ZavoSim.h"
#include "kivData.h"

namespace {

constexpr const char* DRIVER_DP = "HarnwickDemo";
constexpr const char* SET_MESSAGE = "HarnwickDemo.zavo_KivSetMess";
constexpr const char* OUTPUT_ELEMENT = "Plant.valve.setpoint";
constexpr const char* OUTPUT_DEVICE = "VALVE1";
constexpr const char* OUTPUT_PROPERTY = "Setting";
constexpr const char* OUTPUT_TAG = "setpoint";
constexpr int32_t NEW_SETPOINT = 42;
// Changes each input element shows before the set.
constexpr int CHANGES_SHOWN = 2;
constexpr auto INPUT_WAIT = std::chrono::seconds(10);
constexpr auto SET_WAIT = std::chrono::seconds(3);
constexpr auto STOP_WAIT = std::chrono::seconds(10);

std::string startOf(const std::string& text, size_t length) {
  return text.size() <= length ? text : text.substr(0, length) + "...";
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One element the watcher is connected to.
struct Watched {
  std::string name;
  std::string address;  // empty for the set result
  bool input = false;
  DpIdentifier id;
  int changes = 0;
};

// Another manager of the platform, connected to each plant element and to the set
// result. Its hotlinks arrive in the thread that dispatches: the driver's.
class Watcher : public HotLinkWaitForAnswer {
 public:
  ~Watcher() override {
    for (Watched& element : watched_) {
      DpIdentList ids;
      ids.append(element.id);
      Manager::dpDisconnect(ids, this, Manager::eventId);
    }
  }

  // The elements of the address configurations and the set result; false, told,
  // when one is unknown or refused.
  bool watch(const std::vector<AddressConfig>& configs) {
    for (const AddressConfig& config : configs) {
      // Direction 1 is output only.
      const bool input = (config.mode & 0x0F) != 1;
      watched_.push_back(Watched{config.element.str(), config.address.str(), input, DpIdentifier(), 0});
    }
    watched_.push_back(Watched{SET_MESSAGE, std::string(), false, DpIdentifier(), 0});
    for (Watched& element : watched_) {
      DpIdentList ids;
      if (!Manager::getId(element.name.c_str(), element.id)) {
        say("the store has no element %s", element.name.c_str());
        return false;
      }
      // One connection per element: a hotlink carries every element of its connection.
      ids.append(element.id);
      if (!Manager::dpConnect(ids, Manager::eventId, this, false)) {
        say("the platform refused the connection to %s", element.name.c_str());
        return false;
      }
    }
    return true;
  }

  void hotLinkCallBack(DpHLGroup& group) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t i = 0; i < group.getNumberOfItems(); ++i) {
      const DpVCItem& item = *group.getItem(i);
      for (Watched& element : watched_) {
        if (DpStore::sameElement(item.getDpIdentifier(), element.id) && item.getValuePtr() != nullptr) {
          changed(element, *item.getValuePtr());
        }
      }
    }
    changes_.notify_all();
  }

  // From now on only the output element and the set result are told.
  void quietInputs() {
    std::lock_guard<std::mutex> lock(mutex_);
    quiet_ = true;
  }

  void driverEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changes_.notify_all();
  }

  // Until every input element has changed `times` times; false when the driver ended
  // or `limit` passed first, with the elements still waiting told.
  bool awaitInputs(int times, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool done = changes_.wait_for(lock, limit, [&] { return ended_ || waitingInputs(times).empty(); });
    if (done && !ended_) return true;
    for (const std::string& name : waitingInputs(times)) {
      say("   %s did not change %d times%s", name.c_str(), times, ended_ ? " before the driver ended" : "");
    }
    return false;
  }

  // The first set result text; empty when none came within `limit`.
  std::string awaitSetResult(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    changes_.wait_for(lock, limit, [this] { return ended_ || !setResult_.empty(); });
    return setResult_;
  }

 private:
  void changed(Watched& element, const Variable& value) {
    ++element.changes;
    const std::string text = value.formatValue().str();
    if (element.address.empty()) {
      // The driver's start writes the empty text.
      if (value.formatValue(CharString()).isEmpty()) return;
      if (setResult_.empty()) setResult_ = value.formatValue(CharString()).str();
      say("   %-21s = %s", element.name.c_str(), text.c_str());
      return;
    }
    if (quiet_ && element.input) return;
    const bool valid = (Platform::store().getStatus(element.id) & (uint64_t{1} << HWObject::INVALID_BIT)) == 0;
    say("   %-21s %-24s %-8s %s", element.name.c_str(), startOf(text, 24).c_str(), valid ? "valid" : "invalid",
        element.address.c_str());
  }

  std::vector<std::string> waitingInputs(int times) const {
    std::vector<std::string> names;
    for (const Watched& element : watched_) {
      if (element.input && element.changes < times) names.push_back(element.name);
    }
    return names;
  }

  std::mutex mutex_;
  std::condition_variable changes_;
  std::vector<Watched> watched_;
  std::string setResult_;
  bool quiet_ = false;
  bool ended_ = false;
};

std::string deviceOutput() {
  const kivData data = ZavoSim::values(OUTPUT_DEVICE, OUTPUT_PROPERTY);
  if (!data.contains(OUTPUT_TAG)) return "no tag " + std::string(OUTPUT_TAG);
  return std::string(OUTPUT_TAG) + "=" + std::to_string(data.extractInt(OUTPUT_TAG));
}

bool hookCalled(const char* hook) {
  for (const std::string& name : DriverPlatform::hookCalls()) {
    if (name == hook) return true;
  }
  return false;
}

void header() {
  say("Harnwick demo");
  say("Harnwick, the client driver, runs here in one process on the stand-ins of the platform,");
  say("its driver framework and the middleware client library. The sample project (examples/harnwick):");
  say("  config/config     the section \"general\", naming the store, and the section \"ZavoClient\":");
  say("                    default tag conversion, access control off, the names of the two files below");
  say("  config/addresses  which element takes which device value: transformation type, direction,");
  say("                    poll period and the hardware address device$property$tag");
  say("  config/devices    two simulated devices, PUMP1 and VALVE1, whose values change every 200 ms");
  say("  harnwick.store    the datapoint store: the driver's internal elements and the plant's elements");
  say("A watcher, another manager of the platform, prints one line per change of a plant element:");
  say("its name, its new value, its validity (invalid when the driver could not get the device's");
  say("value) and the hardware address it is bound to.");
  say("Harnwick logs \"no ZAVO config file\": no -cfg option names a file of the middleware client");
  say("library, which the driver only reports.");
  say("   element               value                    validity hardware address");
}

// The set step: true when the device took the value and the driver reported it.
bool setTheOutput(Watcher& watcher) {
  watcher.quietInputs();
  step(3, "another manager sets Plant.valve.setpoint to 42: the framework hands the output value to");
  say("   Harnwick, which sets VALVE1$Setting (synchronously) and writes the set result into");
  say("   %s (from here on the inputs are no longer shown)", SET_MESSAGE);
  say("   on the device before: %s", deviceOutput().c_str());
  Platform::writeAsOtherManager(OUTPUT_ELEMENT, IntegerVar(NEW_SETPOINT));
  const std::string result = watcher.awaitSetResult(SET_WAIT);
  const std::string device = deviceOutput();
  say("   on the device now: %s", device.c_str());
  if (result.empty()) {
    say("   no set result reached %s within %lld s", SET_MESSAGE, static_cast<long long>(SET_WAIT.count()));
    for (const WriteDataRecord& write : DriverPlatform::writeDataCalls()) {
      if (!write.written) say("   Harnwick did not take the write of %s (writeData false)", write.address.c_str());
    }
    return false;
  }
  const bool ok = result.rfind("kivSet: ", 0) == 0 && endsWith(result, " - ok") &&
                  device == std::string(OUTPUT_TAG) + "=" + std::to_string(NEW_SETPOINT);
  if (!ok) say("   the set did not go as planned");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <project directory>\n", argv[0]);
    return 2;
  }
  // The configuration names its files relative to the project directory.
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<AddressConfig> configs;
  try {
    // The store named by config/config; the driver's start does not load it again.
    Platform::store().loadFile("harnwick.store");
    // The watcher shows the values: the driver logs only warnings and errors.
    Platform::writeAsOtherManager("HarnwickDemo.drv_MainArgs", TextVar("-m 0"));
    configs = DriverPlatform::readAddressFile("config/addresses");
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s\n", ex.what());
    return 1;
  }
  Watcher watcher;
  if (!watcher.watch(configs)) return 1;

  header();
  step(1, "Harnwick starts (-path <project> -db HarnwickDemo): it reads its section, the framework");
  say("   hands it the address configurations, it subscribes to PUMP1$Acquisition (the device sends");
  say("   each change) and reads VALVE1$Position every 500 ms (polled, synchronous)");
  int exitCode = -1;
  Manager::setExitHandler([&exitCode](int code) { exitCode = code; });
  std::promise<void> ended;
  std::future<void> end = ended.get_future();
  std::thread driver([&] {
    std::vector<std::string> args = {"Harnwick", "-path", ".", "-db", DRIVER_DP};
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    harnwickMain(static_cast<int>(pointers.size()), pointers.data());
    watcher.driverEnded();
    ended.set_value();
  });

  step(2, "the device values arrive in the plant's elements");
  const bool inputs = watcher.awaitInputs(CHANGES_SHOWN, INPUT_WAIT);
  const bool set = inputs && setTheOutput(watcher);

  step(4, "the framework's stop control ends the main loop; Harnwick's stop ends its threads");
  DriverPlatform::stopAfterTurns(1);
  if (end.wait_for(STOP_WAIT) != std::future_status::ready) {
    say("   Harnwick did not stop within %lld s", static_cast<long long>(STOP_WAIT.count()));
    std::_Exit(1);
  }
  driver.join();
  const bool stopped = exitCode == 0 && hookCalled("stop");
  say("   %s, exit code %d", hookCalled("stop") ? "Harnwick's stop ran" : "Harnwick's stop did not run", exitCode);

  say("\n== Inputs: %s; set: %s; stop: %s", inputs ? "ok" : "FAILED", set ? "ok" : "FAILED",
      stopped ? "ok" : "FAILED");
  return inputs && set && stopped ? 0 : 1;
}
