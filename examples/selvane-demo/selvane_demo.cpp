// The Selvane demo: the server manager publishes two plant elements as
// properties of the middleware device "Boiler", on the platform and server
// library stand-ins, and in-process middleware clients use them.
//
//   selvane_demo <datapoint store file> <description file>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "FloatVar.hxx"
#include "ManClock.h"
#include "ManRoot.h"
#include "ManRsrc.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "TextVar.hxx"
#include "ZavoServerClient.h"
#include "zavolibs.h"

namespace {

// Each line is flushed at once, so the demo's lines keep their order with output from the
// manager's thread, which runs alongside.
void say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// A blank line comes before each numbered heading, to set the steps apart.
void step(int number, const char* text) {
  std::printf("\n== Step %d: %s\n", number, text);
  std::fflush(stdout);
}

// "value=71.5, time stamp 2024.05.01 10:00:00.000" of a reply's data.
std::string shown(const kivData& data) {
  char text[96];
  // A missing tag reads as 0, so a reply without "stamp" prints as never written.
  const double value = data.contains("value") ? data.extractDouble("value") : 0.0;
  const int64_t ms = data.contains("stamp") ? data.extractLong("stamp") : 0;
  if (ms == 0) {
    std::snprintf(text, sizeof(text), "value=%g, time stamp 0 (not written since the store was loaded)",
                  value);
    return text;
  }
  // The stamp is in milliseconds: 5123 gives 5 seconds and ".123" as the fraction.
  const time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm local {};
  // The reentrant form fills a local tm rather than a static buffer shared with the manager
  // thread.
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(text, sizeof(text), "value=%g, time stamp %04d.%02d.%02d %02d:%02d:%02d.%03d", value,
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

// The library's start is recorded before its threads run: a client read is
// tried until it is no longer refused as not started.
bool awaitStart() {
  // Up to 5000 tries with at least 1 ms between them; any other answer, a success or another
  // error, counts as started.
  for (int i = 0; i < 5000; ++i) {
    if (ZavoServerClient::read("Boiler", "Temperature").error != "server not started") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The clients' part of the demo; false when something did not happen.
bool useTheProperties() {
  step(2, "a client reads Boiler$Temperature");
  ZavoServerReply reply = ZavoServerClient::read("Boiler", "Temperature");
  if (!reply.ok) return false;
  std::printf("   the client got %s\n", shown(reply.data).c_str());

  step(3,
       "a client subscribes to Boiler$Temperature, then another manager writes DemoPlant.temperature twice");
  std::string error;
  // On failure the inbox is empty and error holds the reason.
  const auto inbox = ZavoServerClient::subscribe("Boiler", "Temperature", error);
  if (!inbox) return false;
  for (double temperature : {72.0, 72.5}) {
    std::printf("   another manager writes %g\n", temperature);
    std::fflush(stdout);
    // The write comes from outside Selvane, and the subscription should turn it into an update for
    // the inbox.
    Platform::writeAsOtherManager("DemoPlant.temperature", FloatVar(temperature));
    // Waits up to DEFAULT_WAIT_MS for each update; a missing one fails the demo.
    if (!inbox->next(reply, ZavoServerClient::DEFAULT_WAIT_MS)) return false;
    std::printf("   the subscriber received %s\n", shown(reply.data).c_str());
  }
  ZavoServerClient::unsubscribe(inbox);

  step(4, "a client sets Boiler$Setpoint to 68; Selvane writes it into DemoPlant.setpoint");
  kivData setpoint;
  setpoint.insert("value", 68.0);
  reply = ZavoServerClient::set("Boiler", "Setpoint", setpoint);
  if (!reply.ok) return false;
  say("   the set was applied");
  // Reading back shows the set reached the element, with a time stamp instead of 0.
  reply = ZavoServerClient::read("Boiler", "Setpoint");
  if (!reply.ok) return false;
  std::printf("   a client reading Boiler$Setpoint now gets %s\n", shown(reply.data).c_str());

  step(5, "a client tries to set Boiler$Temperature, which is published read-only (direction=out)");
  kivData temperature;
  temperature.insert("value", 99.0);
  reply = ZavoServerClient::set("Boiler", "Temperature", temperature);
  // Here a success is the failure: the read-only property must refuse the set.
  if (reply.ok) return false;
  std::printf("   refused by the server: %s\n", reply.error.c_str());
  reply = ZavoServerClient::read("Boiler", "Temperature");
  if (!reply.ok) return false;
  std::printf("   Boiler$Temperature is unchanged: %s\n", shown(reply.data).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, apart from the 1 of a failed load or a failed demo.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <datapoint store file> <description file>\n", argv[0]);
    return 2;
  }
  // Virtual platform time: the manager's 64 s wait before it ends passes at once.
  PlatformClock::useVirtual(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count());
  // The manager takes its time from the platform clock, which is virtual and starts at the wall
  // clock's current milliseconds.
  ManClock::bind(&PlatformClock::nowMs);
  try {
    // Both writes come before the manager starts: the store gives it its elements, and the
    // description file path becomes the setting it reads. Either one throwing ends with 1.
    Platform::store().loadFile(argv[1]);
    Platform::writeAsOtherManager("SelvaneDemo.Settings.man_ConfigPath", TextVar(argv[2]));
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s\n", ex.what());
    return 1;
  }
  // The root name matches the SelvaneDemo.Settings element written above and is set before ManRoot
  // is built.
  g_rootManDpe = "SelvaneDemo";
  g_rootManNum = 1;

  step(1, "Selvane starts: it connects to the platform, reads its settings below SelvaneDemo.Settings,");
  say("   reads the description file and publishes DemoPlant.temperature as Boiler$Temperature (read-only)");
  say("   and DemoPlant.setpoint as Boiler$Setpoint (read and set), each with the tags 'value' and 'stamp'");
  say("   Its start banner (\"Config info\") names the platform's data and event managers by host and port:");
  say("   the stand-in runs the platform inside this process, so these are only its defaults and nothing");
  say("   connects to them.");
  ManRoot root(0, nullptr);
  // The manager runs on its own thread while this thread acts as the clients.
  std::thread manager([&root] { root.run(); });

  // The clients run only if the start was seen.
  const bool done = awaitStart() && useTheProperties();
  if (!done) say("   the demo did not go as planned");

  step(6, "the manager is asked to end (as a signal would ask it): it leaves its loop, waits out the");
  say("   64 s after its start that the platform wants before a restart (virtual time here), ends its");
  say("   element connections, stops the server library and logs its end");
  // The flag asks the manager's loop to end; join waits for its shutdown steps, so the exit code
  // comes last.
  s_Exit = true;
  manager.join();
  return done ? 0 : 1;
}
