// The settings texts, the configuration items, the options and the signal line.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "ManConfigItem.h"
#include "ManGlobals.h"
#include "ManRsrc.h"
#include "ManSettingsText.h"
#include "ManSignal.h"
#include "MirelowFixture.h"
#include "Resources.hxx"

namespace {

// Attributes are split at commas and each is wrapped in single quotes, joined by commas. An
// attribute that contains a quote goes into `refused` and is left out of the result. Empty input
// gives empty output with nothing refused.
TEST(SettingsTextTest, AttributesAreQuotedOneByOneAndAQuoteInsideOneIsRefused) {
  struct Case {
    const char* text;
    const char* quoted;
    std::vector<CharString> refused;
  };
  const Case cases[] = {
      {"_original.._value,_original.._stime", "'_original.._value','_original.._stime'", {}},
      {"_original.._value", "'_original.._value'", {}},
      {"", "", {}},
      // A quote would end the attribute's quotes and let the rest rewrite the query.
      {"_original.._value,x' FROM '{Other.secret}' --,_original.._stime", "'_original.._value','_original.._stime'",
       {"x' FROM '{Other.secret}' --"}},
      {"'_original.._value'", "", {"'_original.._value'"}},
      {"a',b'", "", {"a'", "b'"}},
  };
  for (const Case& c : cases) {
    std::vector<CharString> refused;
    EXPECT_EQ(ManSettingsText::quoteAttributes(c.text, refused), c.quoted) << c.text;
    EXPECT_EQ(refused, c.refused) << c.text;
  }
}

// The table shows that a dpe value ends before a later equal sign, while a description keeps the
// rest whole, even "= b". Leading equal signs before a key are skipped, a blank key stays empty,
// and a line without "=" is all key.
TEST(ConfigItemTest, KeyAndValueSplitAtTheirEqualSigns) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"dpe = Plant.temp", "dpe", "Plant.temp"},
      {"dpe = Plant.temp = more", "dpe", "Plant.temp"},
      {"dpe === Plant.temp", "dpe", "Plant.temp"},
      {"description = a = b", "description", "a = b"},
      {"description == b", "description", "= b"},
      {"==name = x", "name", "x"},
      {"  = value", "", "value"},
      {"alias =", "alias", ""},
      {"novalue", "novalue", ""},
      {"====", "", ""},
  };
  for (const Case& c : cases) {
    const ManConfigItem::Item item = ManConfigItem::split(c.line);
    EXPECT_EQ(item.key, c.key) << c.line;
    EXPECT_EQ(item.value, c.value) << c.line;
  }
}

// The format is lowered, as "%8.20E" becomes "%8.20e". Kind is 'f' or 'e' only with precision 20,
// so "%7.2f" gives 0. The width is -1 when absent, and a width too large for int32 is clamped to
// INT32_MAX.
TEST(ConfigItemTest, PlatformFormatsGiveKindAndWidth) {
  struct Case {
    const char* format;
    const char* lowered;
    char kind;
    int32_t width;
  };
  const Case cases[] = {
      {"%10.20f", "%10.20f", 'f', 10}, {"%.20e", "%.20e", 'e', -1}, {"%7.2f", "%7.2f", 0, -1},
      {"%8.20E", "%8.20e", 'e', 8},    {"", "", 0, -1},             {"%99999999999.20f", "%99999999999.20f", 'f', INT32_MAX},
  };
  for (const Case& c : cases) {
    const ManConfigItem::NumberFormat format = ManConfigItem::platformFormat(c.format);
    EXPECT_EQ(format.format, c.lowered) << c.format;
    EXPECT_EQ(format.kind, c.kind) << c.format;
    EXPECT_EQ(format.width, c.width) << c.format;
  }
}

// Options are matched case-sensitively, so "-DB" is ignored, and a trailing "-lib" with no value
// is ignored. A repeated -db keeps its last value. In the last case "-lib" is taken both as the
// value of -db and as an option of its own, so the library becomes "x".
TEST(OptionsTest, OptionsAreTakenExactlyLastOneWinningNeverFromTheLastPosition) {
  struct Case {
    std::vector<std::string> args;
    const char* db;
    const char* author;
    const char* library;
  };
  const Case cases[] = {
      {{"Mirelow"}, "", DEFAULT_AUTHOR, DEFAULT_LIBRARY},
      {{"Mirelow", "-db", "Mir", "-author", "me", "-lib", "mylib"}, "Mir", "me", "mylib"},
      {{"Mirelow", "-db", "A", "-db", "B"}, "B", DEFAULT_AUTHOR, DEFAULT_LIBRARY},
      {{"Mirelow", "-DB", "A", "-lib"}, "", DEFAULT_AUTHOR, DEFAULT_LIBRARY},
      {{"Mirelow", "-db", "-lib", "x"}, "-lib", DEFAULT_AUTHOR, "x"},
  };
  for (const Case& c : cases) {
    // init writes the globals, so they are reset before each case.
    Resources::reset();
    g_rootManDpe = "";
    g_rootAuthor = DEFAULT_AUTHOR;
    g_rootLibrary = DEFAULT_LIBRARY;
    std::vector<std::string> args = c.args;
    std::vector<char*> argv;
    // The pointers point into the copied strings, and argv ends with a null like main's.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    ManRsrc::init(argc, argv.data());
    EXPECT_EQ(g_rootManDpe, c.db) << c.args.size();
    EXPECT_EQ(g_rootAuthor, c.author) << c.args.size();
    EXPECT_EQ(g_rootLibrary, c.library) << c.args.size();
  }
  // The globals are restored so that later tests start without -db and with the default library.
  Resources::reset();
  g_rootManDpe = "";
  g_rootLibrary = DEFAULT_LIBRARY;
}

TEST(OptionsTest, MirelowHasNoSectionOfItsOwn) {
  // readSection returns false.
  EXPECT_FALSE(ManRsrc::readSection());
}

// SIGINT, SIGTERM and SIGABRT are named but not fatal, while SIGFPE, SIGILL and SIGSEGV are fatal.
// A signal outside the table has a null name.
TEST(SignalTest, SignalNamesAndFatality) {
  struct Case {
    int sig;
    const char* name;
    bool fatal;
  };
  const Case cases[] = {{SIGINT, "SIGINT", false}, {SIGTERM, "SIGTERM", false}, {SIGABRT, "SIGABRT", false},
                        {SIGFPE, "SIGFPE", true},  {SIGILL, "SIGILL", true},    {SIGSEGV, "SIGSEGV", true}};
  for (const Case& c : cases) {
    EXPECT_STREQ(ManSignal::name(c.sig), c.name);
    EXPECT_EQ(ManSignal::isFatal(c.sig), c.fatal) << c.name;
  }
  EXPECT_EQ(ManSignal::name(UNKNOWN_SIGNAL), nullptr);
}

}  // namespace
