/*
 * Builds log lines for signal handlers in a fixed stack buffer and sends each with one write to
 * standard output. prepare stores the UTC offset in an atomic, and header adds it to timeLongLong
 * to get local milliseconds. header turns those into a date with civilFromDays and appends
 * everything through LineBuffer. Until prepare has run the offset is 0, so times print as UTC.
 * Both public writers drop a line whose kind fails ManLogDetail::passes.
 */
#include "SignalLine.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "ManProcessIds.h"
#include "ManUtcOffset.h"

namespace {

// Atomic, so a handler reading it while prepare stores it sees a whole value.
std::atomic<int64_t> g_utcOffsetMs{0};

// A line assembled on the stack; text beyond its size is cut.
class LineBuffer {
 public:
  // Stops at 255 characters, keeping the last byte free so flush can always add the newline.
  void text(const char* s) {
    while (*s != '\0' && m_Len < sizeof(m_Buf) - 1) m_Buf[m_Len++] = *s++;
  }
  // `value` in decimal, zero-padded to `width` digits.
  void number(int64_t value, int width) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // The negation is done in unsigned arithmetic, so INT64_MIN does not overflow: -5 gives a
    // magnitude of 5.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits are gathered lowest first and copied out in reverse: 7 with width 2 gathers "7","0"
    // and prints "07"; padding stops at 20 digits.
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0 && n < 20);
    while (n < width && n < 20) digits[n++] = '0';
    // The sign goes before the padding, so -5 at width 2 prints "-05".
    if (negative) text("-");
    while (n > 0 && m_Len < sizeof(m_Buf) - 1) m_Buf[m_Len++] = digits[--n];
  }
  void flush() {
    // m_Len is at most 255 here, so the newline always fits in the 256-byte buffer.
    m_Buf[m_Len++] = '\n';
    ssize_t ignored = ::write(STDOUT_FILENO, m_Buf, m_Len);
    (void)ignored;
  }

 private:
  char m_Buf[256];
  size_t m_Len = 0;
};

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t days, int64_t& year, int64_t& month, int64_t& day) {
  // Moves day 0 to a March 1, so the leap day falls last in the year; 1970-01-01 becomes day
  // 719468.
  days += 719468;
  // Eras are 400-year blocks of 146097 days; subtracting 146096 first floors the division for
  // negative days.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Year 0..399 within the era, with the leap days taken out. For days 0: era 4, dayOfEra 135080,
  // yearOfEra 369.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months are counted from March, with five months in 153 days: dayOfYear 306 gives index 10, day
  // 1.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  // Indexes 10 and 11 are January and February of the next civil year, hence the +1 below: 369 +
  // 1600 + 1 = 1970.
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// The toolkit's header: "(INFO at YYYY.MM.DD hh:mm:ss.mmm) ".
void header(LineBuffer& line, const mess& code) {
  static const char* const kHeads[] = {"(INFO", "(WARN", "(ERRO", "(STAT"};
  // A type outside 1..4 leaves the line without any header.
  if (code.type < 1 || code.type > 4) return;
  const int64_t local = timeLongLong() + g_utcOffsetMs.load(std::memory_order_relaxed);
  int64_t days = local / 86400000;
  // Division truncates toward zero, so a negative remainder is moved into the previous day: -1 ms
  // gives 1969.12.31 23:59:59.999.
  int64_t msOfDay = local % 86400000;
  if (msOfDay < 0) {
    msOfDay += 86400000;
    --days;
  }
  int64_t year = 0, month = 0, day = 0;
  civilFromDays(days, year, month, day);
  line.text(kHeads[code.type - 1]);
  line.text(" at ");
  line.number(year, 4);
  line.text(".");
  line.number(month, 2);
  line.text(".");
  line.number(day, 2);
  line.text(" ");
  line.number(msOfDay / 3600000, 2);
  line.text(":");
  line.number(msOfDay / 60000 % 60, 2);
  line.text(":");
  line.number(msOfDay / 1000 % 60, 2);
  line.text(".");
  line.number(msOfDay % 1000, 3);
  line.text(") ");
}

}  // namespace

void SignalLine::prepare() {
  const auto offset = utcOffsetSeconds(timeLongLong() / 1000);
  // Without an offset the previous value stays in place.
  if (offset) g_utcOffsetMs = *offset * 1000;
}

void SignalLine::write(const mess& code, const char* text) {
  write(code, text, "");
}

void SignalLine::write(const mess& code, const char* head, const char* tail) {
  if (!ManLogDetail::passes(code)) return;
  LineBuffer line;
  // As `log`: a text of fewer than two characters goes without a header.
  if (std::strlen(head) + std::strlen(tail) >= 2) header(line, code);
  line.text(head);
  line.text(tail);
  line.flush();
}

void SignalLine::processInfo(const mess& code, const char* head) {
  if (!ManLogDetail::passes(code)) return;
  LineBuffer line;
  header(line, code);
  line.text(head);
  line.text(": pid=");
  // Width 1, so the id is printed without padding.
  line.number(ManProcessIds::threadId(), 1);
  line.flush();
}
