#ifndef ZAVO_CLIENT_TCM_H
#define ZAVO_CLIENT_TCM_H

#include <string>

// A tag conversion method of the client library: made by qellib_tcmCreate
// from a method identifier and the address's argument, owned by the mapping.
class tcm {
 public:
  tcm(int id, const char* argument);
  virtual ~tcm();

  int id() const { return m_Id; }
  // The argument as the address gave it; empty for none.
  const char* argument() const { return m_Argument.c_str(); }

  // Conversion methods made and not yet destroyed, so tests see leaks and doubles.
  static int live();

 private:
  int m_Id;
  std::string m_Argument;
};

#endif
