#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "ManCommon.h"
#include "ManEscape.h"
#include "ManLogLines.h"
#include "qelDrvRsrce.h"

struct qelDrvRsrce::DebugOptions {
  int32_t mask;
  std::shared_ptr<const qelFilt> filt;
  std::shared_ptr<const qelFilt> qryFilt;
  // -db takes effect on the command line only: the element names are built once.
  bool takesDb;
};

namespace {

constexpr uint32_t ALL_CATEGORIES = 0xFFFFFFFF;

std::shared_ptr<const qelFilt> makeFilter(const char* text) {
  auto filter = std::make_shared<qelFilt>();
  filter->set(text);
  return filter;
}

// The whole text a hexadecimal number, with or without "0x"; a larger one gives all 32 bits.
// Anything else (a blank, a sign, text after the digits) is told and keeps the mask.
void parseMask(const char* text, int32_t& mask) {
  const char* digits = text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? text + 2 : text;
  const char* last = digits + std::strlen(digits);
  // from_chars takes neither blanks nor a sign into an unsigned number.
  unsigned long long parsed = 0;
  const std::from_chars_result result = std::from_chars(digits, last, parsed, 16);
  if (result.ptr == digits || result.ptr != last) {
    char kept[16];
    std::snprintf(kept, sizeof(kept), "0x%08x", static_cast<uint32_t>(mask));
    log(WTYP_ANY,
        CharString("qelDrvRsrce: -m \"") + ManEscape::forLog(text) + "\" is no hexadecimal mask; it stays " +
            kept,
        true);
    return;
  }
  const bool above = result.ec == std::errc::result_out_of_range || parsed > ALL_CATEGORIES;
  mask = static_cast<int32_t>(above ? ALL_CATEGORIES : static_cast<uint32_t>(parsed));
}

}  // namespace

void qelDrvRsrce::setArgs(int& argc, char* argv[]) {
  DebugOptions options{messCode(), filt(), qryFilt(), true};
  parseArgs(argc, argv, options);
  publish(options);
}

void qelDrvRsrce::setArgs(const char* text) {
  DebugOptions options{static_cast<int32_t>(ALL_CATEGORIES), makeFilter(nullptr), makeFilter(nullptr), false};
  int argc = 0;
  std::unique_ptr<char*[]> argv(common::str2argv(text, argc));
  const std::vector<std::unique_ptr<char[]>> words(argv.get(), argv.get() + argc);
  parseArgs(argc, argv.get(), options);
  publish(options);
}

void qelDrvRsrce::parseArgs(int argc, char* argv[], DebugOptions& options) {
  // Each argument is looked at in turn, so a value that begins with '-' is
  // also taken as an option.
  for (int i = 0; i < argc; ++i) {
    const char* option = argv[i];
    if (option[0] != '-') continue;
    const bool hasValue = i + 1 < argc;
    const char* value = hasValue ? argv[i + 1] : "";
    if (std::strcmp(option, "-db") == 0) {
      if (options.takesDb && hasValue) g_rootManDpe = value;
    } else if (std::strcmp(option, "-m") == 0) {
      if (hasValue) parseMask(value, options.mask);
    } else if (std::strcmp(option, "-f") == 0) {
      options.filt = makeFilter(value);
    } else if (std::strcmp(option, "-qf") == 0) {
      options.qryFilt = makeFilter(value);
    }
  }
}

void qelDrvRsrce::publish(DebugOptions& options) {
  m_cMessCode.store(options.mask, std::memory_order_relaxed);
  std::atomic_store(&m_cFilt, std::move(options.filt));
  std::atomic_store(&m_cQryFilt, std::move(options.qryFilt));
}

std::string qelDrvRsrce::getArgs() const {
  char mask[16];
  std::snprintf(mask, sizeof(mask), "-m 0x%08x", static_cast<uint32_t>(messCode()));
  std::string text(mask);
  if (const char* filter = filt()->get()) text += std::string(" -f ") + filter;
  if (const char* filter = qryFilt()->get()) text += std::string(" -qf ") + filter + " ";
  return text;
}
