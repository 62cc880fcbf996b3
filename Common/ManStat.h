#ifndef COMMON_MANSTAT_H
#define COMMON_MANSTAT_H

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CharString.hxx"
#include "ManLogLines.h"

// Calc modes: how the values fed in a period become its figure.
constexpr int CALC_AVERAGE = 0;
constexpr int CALC_RATE = 1;  // per second of the period
constexpr int CALC_SUM = 2;
constexpr int CALC_LAST = 3;
constexpr int CALC_MAX = 4;

// Show modes: how a figure is printed.
constexpr int SHOW_NONE = 0;
constexpr int SHOW_REAL = 1;
constexpr int SHOW_INT = 2;
constexpr int SHOW_YESNO = 3;
constexpr int SHOW_TIME = 4;      // milliseconds since the epoch as local time
constexpr int SHOW_DURATION = 5;  // milliseconds as hh:mm:ss.mmm (single values only)

// One statistics value reduced once per period. The period is the caller's
// variable, read at every check; `in_second` gives it in seconds, else in ms.
// Not locked: one thread uses an object at a time.
class ManStatValue {
 public:
  ManStatValue(double avg, int calc_as, bool no_reset, const int64_t& period, bool in_second);
  virtual ~ManStatValue() = default;

  // Reduces when the period is due or `forced`; true when a figure stands
  // (at once, without reducing, while no value was fed since the last one).
  virtual bool set(bool forced);
  // Feeds a value by the calc mode.
  virtual void set(double value);

  double current() const { return m_Value; }
  double value() const { return m_AvgValue; }

  static CharString show(double value, int show_as);
  // Reduces at once and shows the figure.
  CharString showf(int show_as);

 private:
  int64_t m_Updated = 0;
  bool m_LockAvg = false;
  double m_Value = 0.0;
  double m_AvgValue;
  int32_t m_Entries = 0;
  int32_t m_CalcAs;
  bool m_NoReset;
  const int64_t* m_Period;
  int64_t m_InSecond;
};

// A period timer: `elapsed` is true once per period, the first time at once.
class ManLogTimer : public ManStatValue {
 public:
  ManLogTimer(const int64_t& period, bool in_second);
  ~ManLogTimer() override = default;

  bool elapsed();
};

// A named block of statistics rows, fed from any thread under the program's
// log lock, reduced once per period and shown as one log message of the
// block's kind. The kind and the period stay the caller's and must outlive
// the block.
class ManLog {
 public:
  // A row's texts and modes, kept once for the whole process.
  struct Format;
  // One row as `add` takes it.
  struct RowDefinition {
    const char* head;
    int calcAs;
    int showAs;
    bool noReset;
    const char* tail;
  };
  // The formats of a block's rows in their order, kept once for the whole
  // process like the formats themselves.
  using FormatList = std::vector<const Format*>;
  // The rows of a kind of block that a program makes many of: their texts
  // are looked up once, here, and the blocks made with them share their
  // list of formats, which outlives it.
  class Rows {
   public:
    Rows(std::initializer_list<RowDefinition> rows);

   private:
    friend class ManLog;
    const FormatList* m_Formats;
  };

  ManLog(const char* name, const mess& kind, const int64_t& period, bool in_second);
  // The same, with the rows of `rows` in their order.
  ManLog(const char* name, const mess& kind, const int64_t& period, bool in_second, const Rows& rows);
  // Not virtual: nothing derives from a block, of which a program keeps three per address.
  ~ManLog() = default;
  ManLog(const ManLog&) = delete;
  ManLog& operator=(const ManLog&) = delete;

  // Rows are added before the block is shared; a null tail prints nothing.
  void add(const char* head, int calc_as, int show_as, bool no_reset, const char* tail);
  // Feeds row `pos`; rows at or beyond the count are ignored, a negative
  // `pos` throws the integer 0.
  void set(double value, int pos);
  // Reduces all rows when due or `forced`; true while a reduced block that
  // was fed waits to be shown.
  bool set(bool forced);
  void show();
  // True when the program's mask does not pass the block's kind.
  bool masked() const;
  // A reduced block no longer waits to be shown.
  void reset();
  // Figure and accumulator of a row; a bad `pos` throws the integer 0.
  double value(int pos) const { return row(pos).figure; }
  double current(int pos) const { return row(pos).accumulator; }

 private:
  // A program keeps a block per connection, device and mapping: a row holds
  // only its figures, the block its rows and the shared list of their
  // formats, its fields packed.
  struct Row {
    double accumulator = 0.0;
    double figure = 0.0;
    int32_t entries = 0;
  };

  const Row& row(int pos) const;
  // The rows, made at their first use under the log lock: a block whose kind the mask does
  // not pass is neither fed nor reduced, so its rows stay as made, at 0, until it is.
  Row* rows();
  int rowCount() const { return static_cast<int>(m_Formats->size()); }
  const Format& format(int pos) const { return *(*m_Formats)[pos]; }

  int64_t m_Updated = 0;
  int64_t m_Elapsed = 0;
  int64_t m_Changed = 0;
  // The start of the first interval, for its title and rates; the first
  // check is still due at once.
  const int64_t m_Created;
  // The title; none without a name (no title line), which an empty name is not.
  std::string m_Name;
  const FormatList* m_Formats;
  // As many as the formats; none until they are used.
  std::unique_ptr<Row[]> m_Rows;
  const mess* m_Mess;
  const int64_t* m_Period;
  const int32_t m_InSecond;
  const bool m_Named;
  // A reduced block waits to be shown, also one of an interval of 0 ms.
  bool m_Waiting = false;
};

#endif
