// The wall clock's steps back, seen by comparing its advance with the steady clock's
// between two readings. Rows are stamped on the wall clock: after a step back they
// carry times that a reader following that clock may already have passed.
#pragma once

#include <cstdint>
#include <optional>

class ManWallClockSteps {
 public:
  // Below this the two clocks' readings may differ by their own grain and rate.
  static constexpr int64_t LEAST_STEP_MS = 1000;

  // How far the wall clock went back since the last reading, in ms: 0 on the first
  // reading, when it went on, or when it lagged by less than LEAST_STEP_MS.
  int64_t back();

 private:
  struct Reading {
    int64_t wallMs;
    int64_t steadyMs;
  };
  std::optional<Reading> m_Last;
};
