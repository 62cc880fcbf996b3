/*
 * Answers archive queries of one fixed text form from the values a DpStore has archived.
 * QueryReader checks the text piece by piece and fills a Query with the requested attributes, the
 * datapoint names and a local-time range. parseLocalTime turns that range into epoch milliseconds.
 * `answer` looks up each name's history and fails with a single error group on an unreadable query
 * or an unarchived name. Otherwise it fills one answer group with tables whose rows carry the
 * chosen attributes for each archived value in range.
 */
#include "ValueArchive.hxx"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveAnswer.hxx"
#include "Platform.hxx"

namespace {

// The only attributes accepted: VALUE selects the archived value and STIME its time.
const char* const VALUE = "_original.._value";
const char* const STIME = "_original.._stime";

bool parseLocalTime(const std::string& text, int64_t& milliSeconds);

struct Query {
  std::vector<std::string> attributes;
  std::vector<std::string> names;
  int64_t fromMs = 0;
  int64_t toMs = 0;
};

// Walks the query text; every step fails on anything but the expected form.
class QueryReader {
 public:
  explicit QueryReader(const std::string& text) : text_(text) {}

  // Accepts exactly SELECT '<attr>'[,'<attr>'...] FROM '{<name>[,<name>...]}'
  // TIMERANGE("<from>","<to>",1,0), with nothing after it.
  bool read(Query& query) {
    if (!take("SELECT ")) return false;
    do {
      std::string attribute;
      if (!take("'") || !until('\'', attribute) || (attribute != VALUE && attribute != STIME)) return false;
      query.attributes.push_back(attribute);
    } while (take(","));
    if (!take(" FROM '{")) return false;
    do {
      std::string name;
      // A name ends at ',' or '}', so it can hold neither. An empty name fails.
      if (!untilAny(",}", name) || name.empty()) return false;
      query.names.push_back(name);
    } while (take(","));
    std::string from;
    std::string to;
    // pos_ must reach the end of the text, so trailing characters make the whole query unreadable.
    return take("}' TIMERANGE(\"") && until('"', from) && take(",\"") && until('"', to) && take(",1,0)") &&
           pos_ == text_.size() && parseLocalTime(from, query.fromMs) &&
           parseLocalTime(to, query.toMs);
  }

 private:
  bool take(const char* expected) {
    const std::string word(expected);
    if (text_.compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }
  // The text up to `end`, which is consumed.
  bool until(char end, std::string& out) {
    const size_t at = text_.find(end, pos_);
    if (at == std::string::npos) return false;
    out = text_.substr(pos_, at - pos_);
    pos_ = at + 1;
    return true;
  }
  // The text up to one of `ends`, which is left.
  bool untilAny(const char* ends, std::string& out) {
    const size_t at = text_.find_first_of(ends, pos_);
    if (at == std::string::npos) return false;
    out = text_.substr(pos_, at - pos_);
    pos_ = at;
    return true;
  }

  // Only a reference is held, so the text must outlive the reader; `answer` uses it within one
  // expression.
  const std::string& text_;
  size_t pos_ = 0;
};

// The milliseconds of a local time text; false when it is not one.
bool parseLocalTime(const std::string& text, int64_t& milliSeconds) {
  std::tm fields{};
  int ms = 0;
  int used = 0;
  // %n records the characters consumed, so used must equal the length, and trailing text fails.
  // %3d accepts a sign, which the ms check rejects.
  if (std::sscanf(text.c_str(), "%4d.%2d.%2d %2d:%2d:%2d.%3d%n", &fields.tm_year, &fields.tm_mon,
                  &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &ms, &used) != 7 ||
      used != static_cast<int>(text.size()) || ms < 0) {
    return false;
  }
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  // Summer time first: in the repeated hour it is the reading that counts.
  for (const int summer : {1, 0}) {
    std::tm attempt = fields;
    attempt.tm_isdst = summer;
    const std::time_t seconds = std::mktime(&attempt);
    std::tm back{};
    if (seconds == static_cast<std::time_t>(-1) || !localtime_r(&seconds, &back)) continue;
    // Accepted only when the time read back matches every field and the summer flag tried.
    // Out-of-range fields such as month 13 come back normalised and fail, as does a time in the
    // spring gap.
    if ((back.tm_isdst > 0) == (summer == 1) && back.tm_year == fields.tm_year && back.tm_mon == fields.tm_mon &&
        back.tm_mday == fields.tm_mday && back.tm_hour == fields.tm_hour && back.tm_min == fields.tm_min &&
        back.tm_sec == fields.tm_sec) {
      // Seconds 10 with ms 5 gives 10005.
      milliSeconds = static_cast<int64_t>(seconds) * 1000 + ms;
      return true;
    }
  }
  return false;
}

// Appends one group holding only the error.
void error(DpMsgAnswer& answer, int32_t code, const CharString& text) {
  answer.appendGroup(AnswerGroup(ErrClass(code, text)));
}

}  // namespace

namespace ValueArchive {

void answer(const DpStore& store, const CharString& text, uint32_t rowsPerTable, DpMsgAnswer& answer) {
  Query query;
  if (!QueryReader(text.str()).read(query)) {
    error(answer, Platform::ERROR_QUERY_UNREADABLE, CharString("unreadable query: ") + text);
    return;
  }
  std::vector<const ArchivedValues*> histories;
  for (const std::string& name : query.names) {
    DpIdentifier id;
    // A name the store does not know and a name without history give the same error.
    const auto* history = store.getId(name.c_str(), id) ? store.archived(id) : nullptr;
    if (!history) {
      error(answer, Platform::ERROR_QUERY_UNKNOWN_ELEMENT, (name + " is not archived").c_str());
      // Returns before any result group is made, so the answer holds only this error.
      return;
    }
    histories.push_back(history);
  }
  std::vector<CharString> header;
  for (const std::string& attribute : query.attributes) header.emplace_back(attribute.c_str());
  // One group collects every table.
  AnswerGroup& group = answer.appendGroup();
  auto table = std::make_unique<ArchiveTable>(header);
  for (size_t i = 0; i < histories.size(); ++i) {
    // Rows run name by name in query order, each history in its own order; they are not merged by
    // time.
    for (const ArchivedValue& entry : *histories[i]) {
      const int64_t ms = entry.time.toMilliSeconds();
      if (ms < query.fromMs || ms > query.toMs) continue;
      // A full table is moved out only when another row arrives. With rowsPerTable 2 and five
      // matching rows, the tables hold 2, 2 and 1 rows; 0 keeps a single table.
      if (rowsPerTable > 0 && table->rows() == rowsPerTable) {
        table->appendTo(group);
        table = std::make_unique<ArchiveTable>(header);
      }
      std::vector<const Variable*> values;
      for (const std::string& attribute : query.attributes)
        values.push_back(attribute == VALUE ? entry.value.get() : &entry.time);
      table->addRow(query.names[i].c_str(), values);
    }
  }
  // The last table is always appended, so a range with no values still gives one table holding
  // only the header.
  table->appendTo(group);
}

}  // namespace ValueArchive
