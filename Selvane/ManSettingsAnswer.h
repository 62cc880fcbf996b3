#ifndef SELVANE_MANSETTINGSANSWER_H
#define SELVANE_MANSETTINGSANSWER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "DpeVars.h"
#include "dpeAnswer.h"

// The live connection of integer settings: each element's value, read as a
// 32-bit integer, replaces the whole value of its destination global, a
// 64-bit destination taking it sign-extended.
class ManSettingsAnswer : public dpeAnswer {
 public:
  ManSettingsAnswer() = default;
  ~ManSettingsAnswer() override = default;

  void add(const CharString& name, int64_t& destination);
  void add(const CharString& name, int& destination);

  // Called with `pvssLock` held after a value was stored into a holder.
  void modify(DpIdentifier& id, dpe_vars* value) override;

 private:
  struct Point {
    int32_t value = 0;
    dpe_vars holder;
    int64_t* wide = nullptr;
    int* narrow = nullptr;
  };
  Point& newPoint();

  std::vector<std::unique_ptr<Point>> m_Points;
};

#endif
