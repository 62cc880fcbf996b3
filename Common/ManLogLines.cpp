/*
 * Writes the managers' log lines to standard output. Each is tested against its kind, given a
 * header of type and local time, and written with one newline and a flush, under the log lock when
 * asked. Also writes the pid line and the configuration banner.
 */
#include "ManLogLines.h"

#include <cstdio>
#include <string>

#include "ManEscape.h"
#include "ManProcessIds.h"
#include "Resources.hxx"

namespace {

void bannerLine(const CharString& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

void ManLogDetail::writePassed(const mess& code, const CharString& message, bool with_lock) {
  CharString line;
  // Only a message longer than one character gets the header; "x" or an empty text is written
  // bare.
  if (message.len() > 1) line = messType(code);
  line += message;
  log(line, with_lock);
}

void log(const mess& code, CharString message, bool with_lock) {
  if (ManLogDetail::passes(code)) ManLogDetail::writePassed(code, message, with_lock);
}

// The integer is ignored.
void log(const mess& code, int, CharString message, bool with_lock) {
  log(code, message, with_lock);
}

void log(CharString message, bool with_lock) {
  writeLog(message.c_str(), with_lock);
}

void writeLog(const char* message, bool with_lock) {
  ManLogLock lock(with_lock);
  // A null message writes an empty line.
  std::fputs(message ? message : "", stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

CharString messType(const mess& code) {
  static const char* const kHeads[] = {"(INFO", "(WARN", "(ERRO", "(STAT"};
  // Type 3 picks `kHeads[2]`, "(ERRO"; types outside 1 to 4 give no header.
  if (code.type < 1 || code.type > 4) return CharString();
  return CharString(kHeads[code.type - 1]) + " at " + timeStampText(timeLongLong()) + ") ";
}

void processInfo(const mess& code, const char* head, bool with_lock) {
  if (!ManLogDetail::passes(code)) return;
  // Longer heads are cut to fit the 128-character line.
  char text[128];
  // `snprintf` cuts a long head and always ends the text with a NUL.
  std::snprintf(text, sizeof(text), "%s: pid=%d", head ? head : "",
                static_cast<int>(ManProcessIds::threadId()));
  ManLogDetail::writePassed(code, CharString(text), with_lock);
}

void managerInfo(const char* head) {
  auto number = [](unsigned value) { return CharString(std::to_string(value).c_str()); };
  // The project's name, path and hosts come from the command line and the configuration.
  auto outside = [](const CharString& text) { return ManEscape::forLog(text.c_str()); };
  // Banner lines take no lock and pass no mask test.
  bannerLine("");
  bannerLine("");
  bannerLine("======== Config info ========");
  bannerLine("    Application: " + CharString(head));
  bannerLine("        Project: " + outside(Resources::getProjectName()));
  bannerLine("           Path: " + outside(Resources::getProjDir()));
  bannerLine(" PVSS data host: " + outside(Resources::getDataHost()) +
             "  Data port:  " + number(Resources::dataPort()));
  bannerLine("PVSS event host: " + outside(Resources::getEventHost()) +
             "  Event port: " + number(Resources::eventPort()));
  bannerLine("            PID: " + number(static_cast<unsigned>(ManProcessIds::processId())));
  bannerLine("=============================");
  bannerLine("");
  std::fflush(stdout);
}
