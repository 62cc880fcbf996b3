#ifndef ZAVO_UTIL_TIMEUTILS_H
#define ZAVO_UTIL_TIMEUTILS_H

#include <cstdint>
#include <string>

namespace Zavo {
namespace Util {
namespace TimeUtils {

// Fixed underlying type: a unit outside the list is a valid value and reads as microseconds.
enum TimeUnit : int { usec = 0, msec = 1, sec = 2, min = 3, hour = 4, day = 5 };

// A count of microseconds: a duration or a point in time since 1970-01-01 00:00:00 UTC.
// Arithmetic wraps modulo 2^64.
class Time {
 public:
  typedef uint64_t Value;

  // Constant: other units' constants of this type are ready before any code runs.
  constexpr explicit Time(Value value = 0, TimeUnit unit = usec) : time_(value * unitFactor(unit)) {}

  void set(Value value, TimeUnit unit);
  // Whole units, rounded down.
  Value get(TimeUnit unit) const;

  bool operator<(const Time& other) const { return time_ < other.time_; }
  bool operator>(const Time& other) const { return time_ > other.time_; }
  bool operator<=(const Time& other) const { return time_ <= other.time_; }
  bool operator>=(const Time& other) const { return time_ >= other.time_; }
  bool operator==(const Time& other) const { return time_ == other.time_; }
  bool operator!=(const Time& other) const { return time_ != other.time_; }

  Time operator+(const Time& other) const { return Time(time_ + other.time_); }
  Time operator-(const Time& other) const { return Time(time_ - other.time_); }
  Time& operator+=(const Time& other);
  Time& operator-=(const Time& other);

  // The ratio of the two counts; a zero divisor gives infinity (or NaN for 0 / 0).
  double operator/(const Time& other) const;

  Time operator*(Value factor) const { return Time(time_ * factor); }
  Time operator*(double factor) const;
  Time& operator*=(Value factor);
  Time& operator*=(double factor);
  // Dividing by zero gives the largest time.
  Time operator/(Value divisor) const;
  // The double forms truncate; results below zero give 0, beyond the range the largest time.
  Time operator/(double divisor) const;
  Time& operator/=(Value divisor);
  Time& operator/=(double divisor);

 private:
  // Microseconds in one unit; a unit outside the list counts as microseconds.
  static constexpr Value unitFactor(TimeUnit unit) {
    switch (unit) {
      case msec:
        return 1000;
      case sec:
        return 1000000;
      case min:
        return 60 * unitFactor(sec);
      case hour:
        return 3600 * unitFactor(sec);
      case day:
        return 86400 * unitFactor(sec);
      default:
        return 1;
    }
  }

  Value time_;
};

// The wall clock with microsecond resolution.
Time getCurrentTime();
// Blocks the calling thread for the duration, resuming after signals.
void sleep(const Time& duration);
// Local time of the whole seconds: "2009.03.14 15:09:26".
std::string formatTime(const Time& time);
// formatTime and the microseconds within the second: "2009.03.14 15:09:26:005120".
std::string formatTimeEx(const Time& time);

}  // namespace TimeUtils
}  // namespace Util
}  // namespace Zavo

#endif
