#ifndef HARNWICK_TESTS_DRIVERRUN_H
#define HARNWICK_TESTS_DRIVERRUN_H

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ErrHdl.hxx"
#include "HarnwickMain.h"
#include "Manager.hxx"
#include "TempFile.h"

// The complete configuration section of the driver.
constexpr const char* FULL_SECTION = "[ZavoClient]\ncfgDefaultTCM = default\ncfgKivNames = srv1\n";

// Runs the program's entry in a child process with a configuration file of
// `config` and the options `options`, in UTC. `prepare` runs first; `atExit`
// prints what the test wants to see when the program ends through the
// platform's exit, which then prints the error record and "exit <code>".
inline ChildResult runDriver(const std::string& config, std::vector<std::string> options,
                             const std::function<void()>& prepare = {},
                             const std::function<void()>& atExit = {}) {
  // Made here: the child ends through _exit, past the file's destructor.
  const TempFile file(config);
  return runChild([&] {
    setenv("TZ", "UTC0", 1);
    tzset();
    std::vector<std::string> args = {"Harnwick", "-config", file.path()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    Manager::setExitHandler([&](int code) {
      if (atExit) atExit();
      for (const ErrClass& e : ErrHdl::records()) {
        std::printf("error %d %d %d %s\n", e.getPriority(), e.getErrorType(), e.getErrorId(), e.getNote1().c_str());
      }
      std::printf("exit %d\n", code);
      std::fflush(nullptr);
      _exit(code);
    });
    if (prepare) prepare();
    const int code = harnwickMain(static_cast<int>(argv.size()), argv.data());
    std::printf("returned %d\n", code);
  });
}

#endif
