// Test controls of the server stand-in: held server creation, scripted log
// options, an injected failure of the next property update, the record of the
// calls the manager made, and a reset.
#pragma once

#include <string>
#include <vector>

class ZavoServerControls {
 public:
  // While held, `zavolibsInit` creates no server; `createServer` makes it later.
  static void holdServerCreation(bool held);
  static void createServer();

  // The text `zavolibsGetArgs` gives (empty until scripted).
  static void scriptArgs(const char* text);

  enum class UpdateFailure { PropEx, SrvEx };
  // The next `qelProp::update` throws this exception with `text`.
  static void failNextUpdate(UpdateFailure failure, const char* text);

  // The library calls made by the manager, oldest first: "zavolibsInit",
  // "zavolibsGetArgs", "zavolibsStart", "zavolibsStop", "zavolibsAttachDda2Prop".
  static std::vector<std::string> calls();

  // Stops the library, deletes its server, clears the controls, the record,
  // the flags and the settings globals.
  static void reset();
};
