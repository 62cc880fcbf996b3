#include "ManSignal.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "ManClock.h"
#include "Manager.hxx"

namespace ManSignal {

namespace {

std::atomic<int64_t> g_utcOffsetMs{0};
std::atomic<Abort> g_abort{&std::abort};

// Appends to a bounded buffer; what does not fit is dropped.
class LineBuffer {
 public:
  LineBuffer(char* buffer, size_t size) : m_Buffer(buffer), m_Size(size) {}

  void text(const char* text) {
    for (; text != nullptr && *text != '\0'; ++text) put(*text);
  }
  void number(int64_t value, int digits) {
    char reversed[24];
    int n = 0;
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      reversed[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0 && n < 20);
    if (negative) put('-');
    for (int pad = n; pad < digits; ++pad) put('0');
    while (n > 0) put(reversed[--n]);
  }
  size_t length() const { return m_Length; }

 private:
  void put(char c) {
    if (m_Length < m_Size) m_Buffer[m_Length++] = c;
  }

  char* m_Buffer;
  size_t m_Size;
  size_t m_Length = 0;
};

int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Year, month and day of a count of days since 1970-01-01 (proleptic Gregorian).
void civilDate(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = floorDiv(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

void route() {
  for (int sig : {SIGABRT, SIGINT, SIGTERM, SIGFPE, SIGILL, SIGSEGV}) std::signal(sig, &Manager::sigHdl);
}

const char* name(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGTERM:
      return "SIGTERM";
    case SIGABRT:
      return "SIGABRT";
    default:
      return nullptr;
  }
}

bool isFatal(int sig) {
  return sig == SIGFPE || sig == SIGILL || sig == SIGSEGV;
}

void takeUtcOffset() {
  const time_t now = static_cast<time_t>(floorDiv(timeLongLong(), 1000));
  struct tm local {};
  if (localtime_r(&now, &local) != nullptr) g_utcOffsetMs = static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

size_t formatLine(char* buffer, size_t size, int64_t ms, const char* head, const char* tail) {
  const int64_t local = ms + g_utcOffsetMs.load();
  const int64_t days = floorDiv(local, 86400000);
  const int64_t inDay = local - days * 86400000;
  int64_t year = 0;
  int month = 0;
  int day = 0;
  civilDate(days, year, month, day);
  LineBuffer line(buffer, size);
  line.text("(INFO at ");
  line.number(year, 4);
  line.text(".");
  line.number(month, 2);
  line.text(".");
  line.number(day, 2);
  line.text(" ");
  line.number(inDay / 3600000, 2);
  line.text(":");
  line.number(inDay / 60000 % 60, 2);
  line.text(":");
  line.number(inDay / 1000 % 60, 2);
  line.text(".");
  line.number(inDay % 1000, 3);
  line.text(") ");
  line.text(head);
  line.text(tail);
  line.text("\n");
  return line.length();
}

void writeLine(const char* head, const char* tail) {
  char buffer[256];
  const size_t length = formatLine(buffer, sizeof(buffer), timeLongLong(), head, tail);
  const ssize_t written = ::write(STDOUT_FILENO, buffer, length);
  (void)written;
}

void setAbort(Abort abort) {
  g_abort = abort != nullptr ? abort : &std::abort;
}

void abortProcess() {
  g_abort.load()();
}

}  // namespace ManSignal
