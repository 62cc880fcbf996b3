// Windows only: a host program that starts and ends Windows Sockets for itself
// around Tindraw's pushes, run as a process of its own so that no start of the
// test program's counts.
#include <gtest/gtest.h>

// Windows Sockets 2 before the rest of Windows.
#include <winsock2.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "LoopbackBroker.h"
#include "TindrawFixture.h"

namespace {

using namespace std::chrono_literals;

// Runs the program of this folder with the argument: its exit code, or -1.
int runBeside(const std::string& program, const std::string& argument) {
  char self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return -1;
  std::string folder(self, length);
  folder.erase(folder.find_last_of("\\/") + 1);
  std::string commandLine = "\"" + folder + program + "\" " + argument;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    return -1;
  DWORD exitCode = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &exitCode);
  } else {
    ::TerminateProcess(process.hProcess, static_cast<UINT>(-1));
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}

class WinsockHostThreads : public tindraw_test::TindrawTest {};

TEST_F(WinsockHostThreads, HostEndingItsOwnUseOfSocketsDoesNotCutTindrawOff) {
  loopback::LoopbackBroker broker("127.0.0.2");
  EXPECT_EQ(runBeside(TINDRAW_WINSOCK_HOST, broker.address()), 0);
  EXPECT_TRUE(broker.waitForConnections(2, 5s));
  EXPECT_EQ(broker.requestCount(), 2u);
}

}  // namespace
