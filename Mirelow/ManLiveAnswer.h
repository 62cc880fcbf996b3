// Settings followed live: an answer object that owns one holder per element and
// hands each delivered value to the owner's hook for that element.
#pragma once

#include <memory>
#include <vector>

#include "DpeVars.h"
#include "dpeAnswer.h"

template <class Owner>
class ManLiveAnswer : public dpeAnswer {
 public:
  using Hook = void (*)(Owner& owner, const dpe_vars& value);

  explicit ManLiveAnswer(Owner& owner) : m_Owner(owner) {}

  // Registers the element with a holder of the datapoint type code `type`; throws
  // dpeAnswerEx when the element does not exist.
  void follow(const CharString& path, int type, Hook hook) {
    auto holder = std::make_unique<dpe_vars>();
    holder->type = type;
    add(path, holder.get());
    m_Settings.push_back({std::move(holder), hook});
  }

  void modify(DpIdentifier&, dpe_vars* value) override {
    for (const Setting& setting : m_Settings) {
      if (setting.holder.get() == value) {
        setting.hook(m_Owner, *value);
        return;
      }
    }
  }

 private:
  struct Setting {
    std::unique_ptr<dpe_vars> holder;
    Hook hook;
  };

  Owner& m_Owner;
  std::vector<Setting> m_Settings;
};
