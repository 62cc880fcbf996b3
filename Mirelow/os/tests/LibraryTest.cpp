/*
 * Checks the dynamic-library wrapper against the built logging plug-in. It covers how a bare name
 * gains the platform suffix, what the errors say when a file or a symbol is missing, and that the
 * plug-in exports its three factories under mangled C++ names. The last test builds a net object
 * and a data item through those factories, points the net at a port that refuses connections, and
 * expects the plug-in's netConnFailEx to be caught here by its own type.
 */
#include "ManLibrary.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "LoggingService.h"
#include "ManOsError.h"
#include "yundlib.h"
#include "yundlib_ex.h"

namespace {

// The plug-in stand-in, named as the manager names it (without suffix).
constexpr const char* PLUGIN = YUND_PLUGIN_DIR "/libYundLogging";

// The suffix is added unless it appears anywhere in the name, compared with letter case:
// "MYLIB.DLL" still gains ".dll", while "my.dll.old" and "libYundLogging.so.1" keep their names as
// given.
TEST(ManLibraryTest, SuffixIsAppendedUnlessTheNameContainsIt) {
  struct Case {
    const char* name;
    const char* suffix;
    const char* fileName;
  };
  const Case cases[] = {
      {"mylib", ".dll", "mylib.dll"},
      {"mylib.dll", ".dll", "mylib.dll"},
      {"MYLIB.DLL", ".dll", "MYLIB.DLL.dll"},
      {"my.dll.old", ".dll", "my.dll.old"},
      {"libYundLogging", ".so", "libYundLogging.so"},
      {"libYundLogging.so", ".so", "libYundLogging.so"},
      {"libYundLogging.so.1", ".so", "libYundLogging.so.1"},
      {"", ".so", ".so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ManLibrary::fileName(c.name, c.suffix), c.fileName);
  }
  EXPECT_EQ(ManLibrary::fileName("mylib"), "mylib.so");
}

TEST(ManLibraryTest, FailuresNameWhatWasMissing) {
  try {
    ManLibrary missing("libNoSuchPlugin.so");
    ADD_FAILURE() << "opened";
  } catch (const ManOsError& e) {
    EXPECT_STREQ(e.what(), "libNoSuchPlugin.so: cannot open shared object file: No such file or directory");
  }
  const ManLibrary plugin(ManLibrary::fileName(PLUGIN));
  try {
    plugin.symbol("yundlib_iManNet");  // undecorated: not what the plug-in exports
    ADD_FAILURE() << "found";
  } catch (const ManOsError& e) {
    const std::string text = e.what();
    // rfind from position 0 can only match at the start, so this checks that the text begins with
    // the symbol name and a colon.
    EXPECT_EQ(text.rfind("yundlib_iManNet: ", 0), 0u) << text;
    EXPECT_NE(text.find("undefined symbol: yundlib_iManNet"), std::string::npos) << text;
  }
}

// A nonzero status means the name could not be demangled, and the result is then an empty string;
// the unique_ptr releases the buffer from __cxa_demangle with free.
std::string demangled(const char* name) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     std::free);
  return status == 0 ? text.get() : "";
}

TEST(ManLibraryTest, PluginBoundByNameExportsTheFactoriesOfTheTable) {
  struct Case {
    const char* exported;
    const char* declaration;
  };
  const Case cases[] = {
      {yundlib::NET_FACTORY, "yundlib_iManNet(iManSettings*)"},
      {yundlib::DATA_FACTORY, "yundlib_iManData(iManSettings*, iManArchive*, char const*)"},
      {yundlib::METADATA_FACTORY, "yundlib_iManMetadata(iManSettings*, iManArchive*, char const*)"},
  };
  const ManLibrary plugin(ManLibrary::fileName(PLUGIN));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    // The exported constant must demangle to the factory's C++ declaration, so the plug-in is
    // bound by mangled names.
    EXPECT_EQ(demangled(c.exported), c.declaration);
    EXPECT_NE(plugin.symbol(c.exported), nullptr);
  }

  // What the plug-in throws is caught here by type.
  iManSettings settings;
  RefusingPort refusing;
  settings.tcp_RemoteHost = "127.0.0.1";
  settings.tcp_RemotePort = refusing.port();
  const auto makeNet = reinterpret_cast<yundlib_NetFactory>(plugin.symbol(yundlib::NET_FACTORY));
  const std::unique_ptr<oManNet> net(makeNet(&settings));
  iManArchive archive;
  const auto makeData = reinterpret_cast<yundlib_ParserFactory>(plugin.symbol(yundlib::DATA_FACTORY));
  const std::unique_ptr<oManParser> item(makeData(&settings, &archive, nullptr));
  ASSERT_TRUE(item);
  EXPECT_THROW(net->send(item.get(), false, 1000), netConnFailEx);
}

}  // namespace
