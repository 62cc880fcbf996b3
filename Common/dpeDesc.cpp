/*
 * Frees the description's texts and answer object; configuration and copying do nothing.
 */
#include "dpeDesc.h"

#include "dpeAnswer.h"

dpeDesc::~dpeDesc() {
  delete[] m_dpeName;
  delete[] m_dpeAlias;
  delete m_pConnAnswer;
}

void dpeDesc::config(CharString&, ivector<CharString>&) {}

dpeDesc* dpeDesc::dup() {
  return nullptr;
}
