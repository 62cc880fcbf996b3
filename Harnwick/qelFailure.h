#ifndef HARNWICK_QELFAILURE_H
#define HARNWICK_QELFAILURE_H

#include <exception>
#include <optional>

#include "CharString.hxx"
#include "ManCommon.h"
#include "kivException.h"

// Runs `step`; the text of whatever it threw, or none when it did not throw.
// Not everything thrown here is a std::exception: the toolkit's and the
// middleware's exceptions are asked for their texts by name.
template <class Step>
std::optional<CharString> failureOf(Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (const ManException& e) {
    return CharString(e.mess());
  } catch (const kivException& e) {
    return CharString(e.getMessage());
  } catch (const std::exception& e) {
    return CharString(e.what());
  } catch (int) {
    return CharString("integer condition");
  } catch (...) {
    return CharString("unknown exception");
  }
}

#endif
