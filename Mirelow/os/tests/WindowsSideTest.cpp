// What only the Windows side of the portable layer does.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FreshDirectory.hxx"
#include "LoggingService.h"
#include "ManArguments.h"
#include "ManFiles.h"
#include "ManLibrary.h"
#include "ManMutex.h"
#include "ManOsError.h"
#include "SystemMessage.h"
#include "yundlib.h"
#include "yundlib_ex.h"

namespace {

// The default limit is 128 characters. Each shorter limit, down to a single character, must keep
// the first characters of the full message rather than return nothing.
TEST(SystemMessageWindows, LongTextsAreCutNotDropped) {
  const std::string full = ManOs::systemMessage(ERROR_ACCESS_DENIED, 1000);
  ASSERT_GT(full.size(), 4u);
  EXPECT_EQ(ManOs::systemMessage(ERROR_ACCESS_DENIED), full.substr(0, 128));
  for (const std::size_t longest : {std::size_t{1}, std::size_t{4}, full.size() - 1, full.size()}) {
    SCOPED_TRACE(longest);
    EXPECT_EQ(ManOs::systemMessage(ERROR_ACCESS_DENIED, longest), full.substr(0, longest));
  }
}

// WAIT_OBJECT_0 and WAIT_ABANDONED both pass as acquired. WAIT_FAILED throws a text made of the
// mutex name and the system message for the error code, and WAIT_TIMEOUT throws too.
TEST(ManMutexWindows, OnlyAnAcquiredWaitCounts) {
  EXPECT_NO_THROW(ManOs::checkMutexWait("80001", WAIT_OBJECT_0, ERROR_SUCCESS));
  EXPECT_NO_THROW(ManOs::checkMutexWait("80001", WAIT_ABANDONED, ERROR_SUCCESS));
  try {
    ManOs::checkMutexWait("80001", WAIT_FAILED, ERROR_INVALID_HANDLE);
    ADD_FAILURE() << "a failed wait passed";
  } catch (const ManOsError& error) {
    EXPECT_EQ(std::string(error.what()), "80001: " + ManOs::systemMessage(ERROR_INVALID_HANDLE));
  }
  EXPECT_THROW(ManOs::checkMutexWait("80001", WAIT_TIMEOUT, ERROR_SUCCESS), ManOsError);
}

// Only "a.XML", "b.Xml" and "c.xml" are expected: a longer extension, a trailing "~" or ".bak", a
// name starting with a dot and a missing dot are all left out, and the list is sorted.
TEST(ManFilesWindows, XmlExtensionIsExactInAnyCase) {
  const std::string directory = freshDirectory("manfiles-test-");
  ASSERT_FALSE(directory.empty());
  for (const char* name : {"a.XML", "b.Xml", "c.xml", "d.xmlx", "e.xml~", "f.xml.bak", ".g.xml", "hxml"})
    std::ofstream(directory + "/" + name) << name;
  EXPECT_EQ(ManFiles::listXml(directory), (std::vector<std::string>{"a.XML", "b.Xml", "c.xml"}));
  std::filesystem::remove_all(directory);
}

// The plug-in DLL exports its factories under the Windows compiler's names (its .def file);
// what it throws crosses into the manager and is caught by type.
TEST(ManLibraryWindows, PluginBoundByTheWindowsNames) {
  // A missing DLL is reported as its name followed by the system message for ERROR_MOD_NOT_FOUND.
  try {
    ManLibrary missing("libNoSuchPlugin.dll");
    ADD_FAILURE() << "opened";
  } catch (const ManOsError& e) {
    EXPECT_EQ(std::string(e.what()), "libNoSuchPlugin.dll: " + ManOs::systemMessage(ERROR_MOD_NOT_FOUND));
  }
  const ManLibrary plugin(ManLibrary::fileName(YUND_PLUGIN_DIR "/libYundLogging"));
  // The undecorated name is not exported, so the lookup throws; the factories are found under the
  // constants of yundlib.
  EXPECT_THROW(plugin.symbol("yundlib_iManNet"), ManOsError);
  const auto makeNet = reinterpret_cast<yundlib_NetFactory>(plugin.symbol(yundlib::NET_FACTORY));
  const auto makeData = reinterpret_cast<yundlib_ParserFactory>(plugin.symbol(yundlib::DATA_FACTORY));
  EXPECT_NE(plugin.symbol(yundlib::METADATA_FACTORY), nullptr);

  iManSettings settings;
  RefusingPort refusing;
  settings.tcp_RemoteHost = "127.0.0.1";
  settings.tcp_RemotePort = refusing.port();
  const std::unique_ptr<oManNet> net(makeNet(&settings));
  iManArchive archive;
  const std::unique_ptr<oManParser> item(makeData(&settings, &archive, nullptr));
  ASSERT_TRUE(item);
  EXPECT_THROW(net->send(item.get(), false, 1000), netConnFailEx);
}

// The start-up reads the arguments as main's: UTF-8 texts, then a null pointer.
TEST(ManArgumentsWindows, WideArgumentsBecomeUtf8) {
  // The fifth argument is a lone high surrogate, which has no UTF-8 form and is expected to become
  // U+FFFD. values holds count entries and then a null pointer, as argv does.
  const wchar_t* const wide[] = {L"Mirelow.exe", L"-path", L"C:\\proj\u00e9_\u0416", L"", L"\xd800"};
  ManArguments arguments(5, wide);
  ASSERT_EQ(arguments.count(), 5);
  char** values = arguments.values();
  EXPECT_STREQ(values[0], "Mirelow.exe");
  EXPECT_STREQ(values[1], "-path");
  EXPECT_STREQ(values[2], u8"C:\\proj\u00e9_\u0416");
  EXPECT_STREQ(values[3], "");
  EXPECT_STREQ(values[4], u8"\ufffd") << "a lone surrogate";
  EXPECT_EQ(values[5], nullptr);
}

// The plug-in in a folder whose name lies outside the ANSI code page.
TEST(ManLibraryWindows, APluginInAFolderNamedOutsideTheAnsiCodePageIsBound) {
  const std::string directory = freshDirectory("manlibrary-test-");
  ASSERT_FALSE(directory.empty());
  const std::string folder = directory + "/" + u8"proj\u00e9_\u0416";
  // u8path reads the string as UTF-8, so the folder is created under its real name and not through
  // the ANSI code page.
  const std::filesystem::path native = std::filesystem::u8path(folder);
  ASSERT_TRUE(std::filesystem::create_directory(native));
  std::filesystem::copy_file(ManLibrary::fileName(YUND_PLUGIN_DIR "/libYundLogging"),
                             native / "libYundLogging.dll");
  {
    const ManLibrary plugin(folder + "/libYundLogging.dll");
    EXPECT_NE(plugin.symbol(yundlib::NET_FACTORY), nullptr);
  }
  std::filesystem::remove_all(std::filesystem::u8path(directory));
}

}  // namespace
