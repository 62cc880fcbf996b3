// Requests by element name, each with a one-element answer object of its own,
// and their typed forms.
#include <memory>

#include "ManHooks.h"
#include "Manager.hxx"
#include "Qel2Dpe.h"
#include "dpeAnswer.h"

// The one-element answer object of a by-name request, which the platform owns
// once it has taken the request. The caller's holder may be gone once the
// wait has given up, so it takes no answer but the one waited for.
class dpeAnswer::ByNameAnswer : public dpeAnswer {
 public:
  using dpeAnswer::dpeAnswer;
  using dpeAnswer::hotLinkCallBack;

  void hotLinkCallBack(DpMsgAnswer& answer) override {
    settle(this, *this, answer);
  }
};

void dpeAnswer::requestByName(const CharString& name, dpe_vars* holder, const Send& send, const char* refused,
                              const char* prefix) {
  request(std::make_unique<ByNameAnswer>(name, holder), send, refused, prefix);
}

void dpeAnswer::dpeGetValue(const CharString& name, dpe_vars* value) {
  if (s_Exit) throw dpeAnswerEx();
  DpIdentifier id;
  dpeExists(name, id);
  requestByName(
      name, value, [&id](WaitForAnswer* sent) { return Manager::dpGet(id, Manager::eventId, sent, true); },
      "dpeAnswer::dpeGetValue negative reply", "dpeAnswer::dpeGetValue - ");
}

void dpeAnswer::dpeSetValue(const CharString& name, dpe_vars* value) {
  static const char* const refused = "dpeAnswer::dpeSetValue negative reply";
  DpIdentifier id;
  dpeExists(name, id);
  const std::unique_ptr<Variable> built(setVar(value));
  if (built == nullptr) throw dpeAnswerEx(refused);
  requestByName(
      name, value,
      [&](WaitForAnswer* sent) { return Manager::dpSet(id, *built, Manager::eventId, sent, true); }, refused,
      "dpeAnswer::dpeSetValue - ");
}

namespace {

// Reads one element into a holder over the caller's variable.
template <class T>
T getScalar(const CharString& name, int type) {
  T value{};
  dpe_vars holder(type, &value, 0, true);
  dpeAnswer::dpeGetValue(name, &holder);
  return value;
}

// Writes the caller's variable through a holder over it.
template <class T>
void setScalar(const CharString& name, int type, T value) {
  dpe_vars holder(type, &value, 0, true);
  dpeAnswer::dpeSetValue(name, &holder);
}

// Reads a list element into an owning holder and appends its elements.
template <class T>
void getList(const CharString& name, int type, ivector<T>& values, T* dpe_vars::*view) {
  values.rm();
  dpe_vars holder(type, nullptr, 0, false);
  dpeAnswer::dpeGetValue(name, &holder);
  for (int i = 0; i < holder.size; ++i) values.add((holder.*view)[i]);
}

}  // namespace

bool dpeAnswer::dpeGetBitValue(const CharString& name) {
  return getScalar<bool>(name, 1);
}

int dpeAnswer::dpeGetIntValue(const CharString& name) {
  return getScalar<int32_t>(name, 3);
}

time_t dpeAnswer::dpeGetTimeValue(CharString name) {
  return getScalar<time_t>(name, 9);
}

CharString dpeAnswer::dpeGetTextValue(const CharString& name) {
  dpe_vars holder(16, nullptr, 0, false);
  dpeGetValue(name, &holder);
  return holder.size > 0 ? CharString(holder.pText[0]) : CharString();
}

void dpeAnswer::dpeGetDynIntValue(CharString name, ivector<int>& values) {
  getList(name, 4, values, &dpe_vars::pInt);
}

void dpeAnswer::dpeGetDynTimeValue(CharString name, ivector<time_t>& values) {
  getList(name, 10, values, &dpe_vars::pTime);
}

void dpeAnswer::dpeGetDynTextValue(const CharString& name, pvector<char*>& values) {
  values.rm();
  dpe_vars holder(17, nullptr, 0, false);
  dpeGetValue(name, &holder);
  for (int i = 0; i < holder.size; ++i) {
    const char* text = holder.pText[i];
    values.add(text != nullptr ? common::strdup(text, -1) : nullptr);
  }
}

void dpeAnswer::dpeSetValue(const CharString& name, bool value) {
  setScalar(name, 1, value);
}

void dpeAnswer::dpeSetValue(const CharString& name, int value) {
  setScalar<int32_t>(name, 3, value);
}

void dpeAnswer::dpeSetValue(const CharString& name, double value) {
  setScalar(name, 7, value);
}

void dpeAnswer::dpeSetValue(const CharString& name, time_t value) {
  setScalar(name, 9, value);
}

void dpeAnswer::dpeSetValue(const CharString& name, const char* value) {
  // The builder only reads the text; it stays the caller's.
  char* text = const_cast<char*>(value);
  dpe_vars holder(16, &text, 0, true);
  struct LetGo {
    dpe_vars& holder;
    ~LetGo() { holder.clear(); }
  } letGo{holder};
  dpeSetValue(name, &holder);
}
