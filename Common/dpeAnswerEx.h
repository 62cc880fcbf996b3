#ifndef COMMON_DPEANSWEREX_H
#define COMMON_DPEANSWEREX_H

#include "ManCommon.h"

// A failed datapoint request: the request's text, or the empty text when the
// program is stopping.
class dpeAnswerEx : public ManException {
 public:
  using ManException::ManException;
};

#endif
