// Element paths of Mirelow's datapoints, the values of the holders that deliver them,
// and the writes of event and state codes.
#pragma once

#include <cstdint>
#include <vector>

#include "CharString.hxx"
#include "DpeVars.h"

namespace ManElements {

// "<datapoint>.<element>:_original.._value"; an empty datapoint gives the element
// alone (`_DataManager.Backup.Status`).
CharString path(const CharString& datapoint, const char* element);

// Writes a code; a failure is logged as a warning with its text, so that an event
// raised while a datapoint failure is handled still reaches the log.
void writeCode(const CharString& path, int32_t code);

// Writes a code without waiting for the answer: for hotlink callbacks, which must
// not wait. A refused write is logged as a warning.
void writeCodeNoWait(const CharString& path, int32_t code);

// The first value of a scalar holder; 0, false or the empty text without one.
int32_t integer(const dpe_vars& holder);
double real(const dpe_vars& holder);
bool bit(const dpe_vars& holder);
CharString text(const dpe_vars& holder);
std::vector<CharString> texts(const dpe_vars& holder);

}  // namespace ManElements
