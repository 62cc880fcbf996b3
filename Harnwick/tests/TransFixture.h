#ifndef HARNWICK_TESTS_TRANSFIXTURE_H
#define HARNWICK_TESTS_TRANSFIXTURE_H

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdint>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KivVars.h"
#include "Printed.h"
#include "mapHw2Kiv.h"
#include "qelTrans.h"

// A transformation over a mapping of address "D$P$tag" whose element type and
// middleware type each case sets, with helpers to read and make value buffers.
class TransFixture : public ::testing::Test {
 protected:
  static constexpr const char* ADDRESS = "D$P$tag";

  const qelTrans& trans(int32_t elementType, int32_t kivType) {
    mapping_.m_dpElemType = elementType;
    mapping_.m_hwTrType = static_cast<uint32_t>(kivType);
    return trans_;
  }

  // The holder a buffer's first word refers to, now the caller's.
  static std::unique_ptr<kiv_vars> takeHolder(char* buffer) {
    kiv_vars* holder = nullptr;
    std::memcpy(&holder, buffer, sizeof holder);
    std::memset(buffer, 0, sizeof holder);
    return std::unique_ptr<kiv_vars>(holder);
  }

  // Item `subindex` of a buffer of the middleware type as text; a string
  // buffer's holder is taken out and freed.
  static std::string itemText(int32_t kivType, char* buffer, uint16_t subindex) {
    switch (kivType) {
      case 1001:
        return std::to_string(item<int64_t>(buffer, subindex));
      case 1002:
        return std::to_string(item<int32_t>(buffer, subindex));
      case 1003:
        return std::to_string(item<int16_t>(buffer, subindex));
      case 1004:
        return numberText(item<double>(buffer, subindex), 17);
      case 1005:
        return numberText(item<float>(buffer, subindex), 9);
      case 1006:
        return std::to_string(item<uint8_t>(buffer, subindex));
      case 1008:
        return std::to_string(item<int8_t>(buffer, subindex));
      default: {
        const std::unique_ptr<kiv_vars> holder = takeHolder(buffer);
        if (!holder || holder->size <= subindex) return "<no slot>";
        const char* text = holder->pStr[subindex];
        return text != nullptr ? text : "<null>";
      }
    }
  }

  template <class T>
  static std::vector<char> bytesOf(std::initializer_list<T> items) {
    std::vector<char> bytes(items.size() * sizeof(T));
    size_t at = 0;
    for (const T& value : items) {
      std::memcpy(bytes.data() + at, &value, sizeof(T));
      at += sizeof(T);
    }
    return bytes;
  }

  // Runs `run` on this thread under de_DE.UTF-8, which writes numbers with a decimal comma.
  template <class Run>
  static void inDecimalCommaLocale(Run run) {
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(german, static_cast<locale_t>(nullptr)) << "locale de_DE.UTF-8 is missing (scripts/test makes it)";
    const locale_t previous = uselocale(german);
    run();
    uselocale(previous);
    freelocale(german);
  }

 private:
  template <class T>
  static T item(const char* buffer, uint16_t subindex) {
    T value{};
    std::memcpy(&value, buffer + subindex * sizeof(T), sizeof(T));
    return value;
  }

  // As "%.<digits>g" prints in the C locale, whatever the test's locale.
  template <class T>
  static std::string numberText(T value, int digits) {
    char text[64];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, end.ptr);
  }

  mapHw2Kiv mapping_{nullptr, nullptr, "Sys=1 Typ=1 Dp=1 El=1", ADDRESS};
  qelTrans trans_{&mapping_};
};

#endif
