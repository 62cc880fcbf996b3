// Stand-in for the platform's time value: seconds since 1970-01-01 00:00 UTC and a
// fraction in nanoseconds.
//
// The fraction is always kept in 0 .. 999 999 999: a negative or oversized one is
// normalised by borrowing or carrying whole seconds. Seconds are 64-bit here.
#pragma once

#include <cstdint>

#include "Variable.hxx"

class TimeVar : public Variable {
 public:
  TimeVar() = default;
  TimeVar(int64_t seconds, int64_t nanoSeconds) { setValue(seconds, nanoSeconds); }
  static TimeVar fromMilliSeconds(int64_t milliSeconds);

  int64_t getSeconds() const { return seconds_; }
  int32_t getNanoSeconds() const { return nanos_; }
  int32_t getMilliSeconds() const { return nanos_ / 1000000; }
  // Milliseconds since the epoch (sub-millisecond digits dropped). Every time made from
  // milliseconds gives them back; one beyond 64-bit milliseconds is held at the nearer end.
  int64_t toMilliSeconds() const;
  void setValue(int64_t seconds, int64_t nanoSeconds);

  VariableType isA() const override { return TIME_VAR; }
  Variable* clone() const override { return new TimeVar(*this); }
  bool isEqual(const Variable& other) const override;
  // "YYYY.MM.DD hh:mm:ss.mmm" in UTC.
  CharString formatValue() const override;
  // Only the empty format.
  using Variable::formatValue;
  // Other than the epoch.
  bool isTrue() const override { return seconds_ != 0 || nanos_ != 0; }

 private:
  int64_t seconds_ = 0;
  int32_t nanos_ = 0;
};
