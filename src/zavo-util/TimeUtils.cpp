/*
 * Implements the microsecond-count Time arithmetic and the wall-clock helpers. Integer sums,
 * differences and products wrap modulo 2^64. The double forms go through clampToValue, so a
 * negative, NaN or oversized result lands on 0 or the largest value instead of an undefined
 * conversion.
 */
#include "TimeUtils.h"

#include <sys/time.h>
#include <cerrno>
#include <ctime>
#include <limits>

#include "StringUtils.h"

namespace Zavo {
namespace Util {
namespace TimeUtils {

namespace {

const Time::Value MICROS_PER_SECOND = 1000000;

// Converting an out-of-range double to an integer is undefined, so clamp first.
Time::Value clampToValue(double micros) {
  // Written as !(micros > 0) so that NaN, which fails every comparison, also gives 0.
  if (!(micros > 0)) return 0;
  // This is 2^64, one past the largest Value; anything at or above it clamps.
  if (micros >= 18446744073709551616.0) return std::numeric_limits<Time::Value>::max();
  return static_cast<Time::Value>(micros);
}

}  // namespace

void Time::set(Value value, TimeUnit unit) {
  time_ = value * unitFactor(unit);
}

Time::Value Time::get(TimeUnit unit) const {
  return time_ / unitFactor(unit);
}

Time& Time::operator+=(const Time& other) {
  time_ += other.time_;
  return *this;
}

Time& Time::operator-=(const Time& other) {
  time_ -= other.time_;
  return *this;
}

double Time::operator/(const Time& other) const {
  return static_cast<double>(time_) / static_cast<double>(other.time_);
}

Time Time::operator*(double factor) const {
  return Time(clampToValue(static_cast<double>(time_) * factor));
}

Time& Time::operator*=(Value factor) {
  time_ *= factor;
  return *this;
}

Time& Time::operator*=(double factor) {
  time_ = (*this * factor).time_;
  return *this;
}

Time Time::operator/(Value divisor) const {
  // A zero divisor yields the largest time instead of an integer division by zero.
  return Time(divisor == 0 ? std::numeric_limits<Value>::max() : time_ / divisor);
}

Time Time::operator/(double divisor) const {
  return Time(clampToValue(static_cast<double>(time_) / divisor));
}

Time& Time::operator/=(Value divisor) {
  time_ = (*this / divisor).time_;
  return *this;
}

Time& Time::operator/=(double divisor) {
  time_ = (*this / divisor).time_;
  return *this;
}

Time getCurrentTime() {
  timeval now{};
  gettimeofday(&now, nullptr);
  // Seconds are scaled before the sub-second part is added: 5 s and 120 us become 5000120.
  return Time(static_cast<Time::Value>(now.tv_sec) * MICROS_PER_SECOND +
              static_cast<Time::Value>(now.tv_usec));
}

void sleep(const Time& duration) {
  const Time::Value micros = duration.get(usec);
  timespec remaining{};
  remaining.tv_sec = static_cast<time_t>(micros / MICROS_PER_SECOND);
  // 2500000 us splits into tv_sec 2 and tv_nsec 500000000.
  remaining.tv_nsec = static_cast<long>((micros % MICROS_PER_SECOND) * 1000);
  // On EINTR nanosleep writes the unslept time into remaining, so each retry sleeps only the rest.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

std::string formatTime(const Time& time) {
  const time_t seconds = static_cast<time_t>(time.get(sec));
  tm local{};
  char buffer[30] = "";
  // On failure strftime leaves the buffer undefined.
  if (localtime_r(&seconds, &local) == nullptr ||
      strftime(buffer, sizeof buffer, "%Y.%m.%d %H:%M:%S", &local) == 0) {
    buffer[0] = '\0';
  }
  return buffer;
}

std::string formatTimeEx(const Time& time) {
  // The remainder is below 1000000 and so fits an int; %06d pads 5120 to "005120".
  const int micros = static_cast<int>(time.get(usec) % MICROS_PER_SECOND);
  return StringUtils::format("%s:%06d", formatTime(time).c_str(), micros);
}

}  // namespace TimeUtils
}  // namespace Util
}  // namespace Zavo
