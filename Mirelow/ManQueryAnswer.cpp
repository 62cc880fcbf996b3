#include "ManQueryAnswer.h"

#include "ManHooks.h"
#include "ManParser.h"

void ManQueryAnswer::callBack(DpMsgAnswer& answer) {
  if (m_Parser == nullptr) return;
  ManParser& parser = *m_Parser;
  m_Parser = nullptr;
  // The platform deletes this object after the call: the parser forgets it first.
  parser.forgetAnswer();
  if (!s_Exit) parser.answer(answer);
}
