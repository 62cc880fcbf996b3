// The Mirelow demo: the archive manager reads an hour of archived values of three
// plant elements from the platform's value archive, has its plug-in (loaded by name)
// write them into files and send them to the central logging service. Two logging
// services listen on loopback; the first drops every connection, so Mirelow switches
// to the second, which receives the files.
//
//   mirelow_demo <datapoint store file> <configuration file>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DemoLines.h"
#include "DynVar.hxx"
#include "IntegerVar.hxx"
#include "LoggingService.h"
#include "ManClock.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManRoot.h"
#include "Manager.hxx"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "TextVar.hxx"
#include "ValueArchive.hxx"

namespace {

// The store's archived values per element: one every 30 s of the hour.
constexpr int VALUES_PER_ELEMENT = 120;
constexpr auto GIVE_UP = std::chrono::seconds(60);

size_t countRows(const std::string& content) {
  size_t rows = 0;
  for (size_t at = content.find("<row "); at != std::string::npos; at = content.find("<row ", at + 1)) ++rows;
  return rows;
}

std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t start = text.find(open);
  if (start == std::string::npos) return std::string();
  const size_t end = text.find(close, start + open.size());
  return end == std::string::npos ? std::string() : text.substr(start + open.size(), end - start - open.size());
}

// Answers the manager's queries from the value archive, as the platform does, and
// tells what was asked for and what was found.
void describedAnswer(const CharString& query, DpMsgAnswer& answer) {
  ValueArchive::answer(Platform::store(), query, 0, answer);
  const std::string text = query.str();
  const std::string names = between(text, "'{", "}'");
  const std::string range = between(text, "TIMERANGE(", ",1,0)");
  int64_t rows = 0;
  for (uint32_t g = 0; g < answer.getNumberOfGroups(); ++g) {
    const AnswerGroup& group = *answer.getGroup(g);
    for (uint32_t i = 0; i < group.getNumberOfItems(); ++i) {
      const Variable* table = group.getItem(i)->getValuePtr();
      if (table != nullptr && table->isDynVar()) rows += int64_t{static_cast<const DynVar*>(table)->getNumberOfItems()} - 1;
    }
  }
  say("   Mirelow queries the value archive for %s, time range %s: %lld rows", names.c_str(), range.c_str(),
      static_cast<long long>(rows));
}

// A list of values of one type.
template <class Value, class Item>
DynVar listOf(VariableType type, std::initializer_list<Item> items) {
  DynVar list(type);
  for (const Item& item : items) list.append(Value(item));
  return list;
}

std::vector<std::string> pluginFiles(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) names.push_back(name);
  }
  closedir(listing);
  // The plug-in's names grow with the time they were made.
  std::sort(names.begin(), names.end());
  return names;
}

std::string contentOf(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool archiveReported(int32_t state) {
  DpIdentifier target;
  if (!Manager::getId("DemoArch1.State.st_StateOut", target)) return false;
  for (const auto& value : Platform::valuesSet(target)) {
    if (static_cast<const IntegerVar&>(*value).getValue() == state) return true;
  }
  return false;
}

// The remote host Mirelow chose last, "<host>:<port>", as it wrote it to its
// settings (the manager's own fields belong to its threads); empty before.
std::string chosenHost() {
  DpIdentifier hostId;
  DpIdentifier portId;
  if (!Manager::getId("Demo.Settings.tcp_RemoteHost", hostId) || !Manager::getId("Demo.Settings.tcp_RemotePort", portId)) {
    return "";
  }
  const auto hosts = Platform::valuesSet(hostId);
  const auto ports = Platform::valuesSet(portId);
  const int32_t port = ports.empty() ? 0 : static_cast<const IntegerVar&>(*ports.back()).getValue();
  if (port == 0) return "";
  const std::string host = hosts.empty() ? "" : static_cast<const TextVar&>(*hosts.back()).getValue();
  return host + ":" + std::to_string(port);
}

// What the demo watches while the manager runs, and tells as it happens.
class Watcher {
 public:
  Watcher(ManRoot& manager, const std::string& dataPath, const LoggingService& dropping,
          const LoggingService& taking)
      : manager_(manager), dataPath_(dataPath), dropping_(dropping), taking_(taking) {}

  // Until the archive is done and every written file has arrived; false on giving up.
  bool follow() {
    const auto giveUp = std::chrono::steady_clock::now() + GIVE_UP;
    while (std::chrono::steady_clock::now() < giveUp) {
      lookAtFiles();
      lookAtHost();
      lookAtServices();
      // Told after the files it wrote on the way.
      if (!finished_ && sizes_.size() == files_.size() && archiveReported(1090)) {
        finished_ = true;
        say("   the archive DemoArch1 reports state 1090: its range has been read");
      }
      if (finished_ && !files_.empty() && received_ == files_.size() && manager_.sendQueue().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  // A file is told once its size stood still between two looks.
  void lookAtFiles() {
    for (const std::string& name : pluginFiles(dataPath_)) {
      if (files_.count(name) != 0) continue;
      const std::string content = contentOf(dataPath_ + "/" + name);
      auto& seen = sizes_[name];
      if (!content.empty() && content.size() == seen) {
        files_[name] = countRows(content);
        say("   the plug-in wrote the file %s: %zu rows, queued for sending", name.c_str(), files_[name]);
      }
      seen = content.size();
    }
  }

  void lookAtHost() {
    const std::string address = chosenHost();
    if (address.empty() || address == address_) return;
    if (address_.empty()) {
      say("   Mirelow starts with the logging service %s (its pick among the two)", address.c_str());
    } else {
      say("   Mirelow switched to the other logging service: %s", address.c_str());
    }
    address_ = address;
  }

  void lookAtServices() {
    for (; dropped_ < dropping_.deliveries(); ++dropped_) {
      say("   the first logging service (127.0.0.1:%u) took a delivery and closed the connection without reply",
          static_cast<unsigned>(dropping_.port()));
    }
    const std::vector<ReceivedFile> received = taking_.received();
    for (; received_ < received.size(); ++received_) {
      const std::string& content = received[received_].content;
      say("   the second logging service (127.0.0.1:%u) received %s with %zu rows, the first: %s",
          static_cast<unsigned>(taking_.port()), received[received_].name.c_str(), countRows(content),
          content.substr(0, content.find('\n')).c_str());
    }
  }

  ManRoot& manager_;
  std::string dataPath_;
  const LoggingService& dropping_;
  const LoggingService& taking_;
  std::map<std::string, size_t> files_;  // name to rows
  std::map<std::string, size_t> sizes_;
  std::string address_;
  size_t dropped_ = 0;
  size_t received_ = 0;
  bool finished_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <datapoint store file> <configuration file>\n", argv[0]);
    return 2;
  }
  char pattern[] = "/tmp/mirelow_demo_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dataPath = pattern;
  std::unique_ptr<LoggingService> dropping;
  std::unique_ptr<LoggingService> taking;
  try {
    dropping = std::make_unique<LoggingService>();
    dropping->script({"close", "close", "close", "close"});
    taking = std::make_unique<LoggingService>();
    // The sample project's store, with the demo's own configuration path, two logging
    // services and a data path of its own.
    Platform::store().loadFile(argv[1]);
    Platform::writeAsOtherManager("Demo.Settings.man_ConfigPath", TextVar(argv[2]));
    Platform::writeAsOtherManager("Demo.Settings.tcp_RemoteHostList",
                                  listOf<TextVar, const char*>(TEXT_VAR, {"127.0.0.1", "127.0.0.1"}));
    Platform::writeAsOtherManager("Demo.Settings.tcp_RemotePortList",
                                  listOf<IntegerVar, int32_t>(INTEGER_VAR, {dropping->port(), taking->port()}));
    Platform::writeAsOtherManager("Demo.Settings.tcp_RemotePort", IntegerVar(taking->port()));
    Platform::writeAsOtherManager("DemoArch1.Settings.arch_DataPath", TextVar(dataPath.c_str()));
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s\n", ex.what());
    return 1;
  }
  // Mirelow's clock is the platform's: the wall clock, until the end.
  ManClock::bind(&PlatformClock::nowMs);
  Platform::setQueryAnswerer(&describedAnswer);
  // The start picks one of the hosts at random; the demo has it pick the first, which fails.
  ManRoot::setHostChooser([](int32_t) { return int32_t{0}; });
  g_rootManDpe = "Demo";
  g_rootLibrary = DEFAULT_LIBRARY;

  step(1, "Mirelow starts: it loads its plug-in libYundLogging by name, reads its settings below");
  say("   Demo.Settings and the configuration file, which names three plant elements of the archive");
  say("   Arch1 (Plant.temperature, Plant.pressure and, through the alias FeedFlow, Plant.feedflow),");
  say("   each with %d archived values between 07:00 and 08:00 UTC on 2024-01-15.", VALUES_PER_ELEMENT);
  say("   Two logging services listen on loopback: 127.0.0.1:%u drops every connection, 127.0.0.1:%u works.",
      static_cast<unsigned>(dropping->port()), static_cast<unsigned>(taking->port()));
  say("   Mirelow starts with a service picked at random; for the demo's sake its start is fixed to the");
  say("   first one, the failing one, so that the switch shows.");
  ManRoot manager;
  std::thread runner([&manager] { manager.run(); });

  step(2, "the archive's command 10 asks for that hour once: Mirelow queries at most two elements at a");
  say("   time, the plug-in writes each answer into a file, the sender thread sends the files; when a");
  say("   logging service fails, Mirelow switches to the other one and the sender tries again after 2 s.");
  Watcher watcher(manager, dataPath, *dropping, *taking);
  const bool done = watcher.follow();
  if (!done) say("   the demo did not go as planned");

  step(3, "command 99 on Demo.State.st_CommandIn ends the manager (the 64 s the platform wants after a");
  say("   start before a restart pass on virtual time here)");
  PlatformClock::useVirtual(PlatformClock::nowMs());
  Platform::writeAsOtherManager("Demo.State.st_CommandIn", IntegerVar(99));
  runner.join();
  s_Exit = true;
  manager.waitForSender(10000);
  std::system(("rm -rf '" + dataPath + "'").c_str());
  return done ? 0 : 1;
}
