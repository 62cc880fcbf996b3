// A platform on virtual time with the manager datapoint "Mir" and its settings, the
// value archive "Arch1" with its archive datapoint "MirArch1", a configuration file
// of the test's own, the plug-in stand-in bound by directory, and the log captured.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ManRoot.h"
#include "Platform.hxx"
#include "Variable.hxx"

// A signal number the manager gives no meaning to (SIGUSR1 on Linux; the Windows C runtime
// has no such signal).
constexpr int UNKNOWN_SIGNAL = 10;

class MirelowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the platform's resources on the project folder `project` (UTF-8), with the
  // configuration file `config` (the project's config/config when empty).
  static void beginResources(const std::string& project, const std::string& config = "");
  // Reloads the store without the lines that contain one of `without`.
  static void reloadStoreWithout(std::initializer_list<std::string> without);
  // A new manager object (the plug-in bound from `library`).
  ManRoot& makeRoot(const char* library = nullptr);
  // A new manager, connected and started up to its configuration file `config`
  // (no sender thread, no gathering); the log and the requests so far are dropped.
  ManRoot& started(const std::string& config);
  // A manager command as the operator writes it, then applied.
  void commandManager(ManRoot& manager, int32_t command);
  // The manager's current remote host and port, "<host>:<port>".
  std::string remoteAddress() const;
  // The log written since the last call.
  std::string takeLog();
  // Writes the configuration file that `Settings.man_ConfigPath` names.
  void writeConfig(const std::string& text, const char* name = "mirelow.cfg");
  // The values written to an element, in order, since the last clear.
  std::vector<int32_t> writtenCodes(const char* name) const;
  int32_t intValue(const char* name) const;
  // A time element's value, in seconds.
  int64_t timeSeconds(const char* name) const;
  void write(const char* name, const Variable& value);
  // Dispatches, so that the hotlinks written so far arrive.
  static void deliver();
  // Sets the manager's wall clock off the platform's virtual time by `ms` (back when
  // negative), at once or from virtual time `atMs` on. The toolkit's steady clock
  // counts only forward steps, so durations run on through a step back; a step due
  // later costs them what passed since their reading before it.
  static void stepWallClock(int64_t ms, int64_t atMs = 0);
  // Binds the toolkit's clock to that wall clock again, after a test bound its own.
  static void bindSteppedWallClock();

  std::string directory;
  std::unique_ptr<ManRoot> root;
};

// Writes a file whose path is UTF-8 text, on Windows too.
void writeFile(const std::string& path, const std::string& text);

// An answer whose one row names Plant.other: the plug-in rejects it for any query.
DpReaction rowOfAnotherDpe();

// The plug-in stand-in, named as the manager names it (without suffix).
inline constexpr const char* PLUGIN = YUND_PLUGIN_DIR "/libYundLogging";
