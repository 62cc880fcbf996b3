/*
 * Builds the original-value paths of a datapoint's elements, writes integer codes to them either
 * waiting for the platform or not, and reads the first value, or all texts, out of a `dpe_vars`
 * holder. Each reader checks the holder's size and pointer before reading, so an empty holder
 * gives a default value.
 */
#include "ManElements.h"

#include "IntegerVar.hxx"
#include "ManLogLines.h"
#include "Manager.hxx"
#include "dpeAnswer.h"

namespace ManElements {

CharString path(const CharString& datapoint, const char* element) {
  // For example `path("A", "State.st_StateOut")` gives "A.State.st_StateOut:_original.._value".
  CharString result = datapoint.isEmpty() ? CharString(element) : datapoint + "." + element;
  result += ":_original.._value";
  return result;
}

void writeCode(const CharString& path, int32_t code) {
  try {
    dpeAnswer::dpeSetValue(path, static_cast<int>(code));
  } catch (const dpeAnswerEx& ex) {
    log(WTYP_ANY, ex.mess(), false);
  }
}

void writeCodeNoWait(const CharString& path, int32_t code) {
  DpIdentifier id;
  // A name without an id never reaches `dpSet`, and both failures end in the same warning.
  if (!Manager::getId(path, id) || !Manager::dpSet(id, IntegerVar(code))) {
    log(WTYP_ANY, path + " cannot be written", false);
  }
}

int32_t integer(const dpe_vars& holder) {
  return holder.size > 0 && holder.pInt != nullptr ? holder.pInt[0] : 0;
}

double real(const dpe_vars& holder) {
  return holder.size > 0 && holder.pFloat != nullptr ? holder.pFloat[0] : 0.0;
}

bool bit(const dpe_vars& holder) {
  return holder.size > 0 && holder.pBit != nullptr && holder.pBit[0];
}

CharString text(const dpe_vars& holder) {
  return holder.size > 0 && holder.pText != nullptr ? CharString(holder.pText[0]) : CharString();
}

std::vector<CharString> texts(const dpe_vars& holder) {
  std::vector<CharString> result;
  // A null text array gives an empty list whatever the size says.
  for (int32_t i = 0; holder.pText != nullptr && i < holder.size; ++i) result.emplace_back(holder.pText[i]);
  return result;
}

}  // namespace ManElements
