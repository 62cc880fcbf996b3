#ifndef ZAVO_SERIALIZER_TESTS_FAILURETEXT_H
#define ZAVO_SERIALIZER_TESTS_FAILURETEXT_H

#include <string>

#include "SerializerException.h"

// Text of the SerializerException that `action` throws, or "no failure".
template <typename Action>
std::string failureText(Action&& action) {
  try {
    action();
  } catch (const Zavo::Serializer::SerializerException& e) {
    return e.what();
  }
  return "no failure";
}

#endif
