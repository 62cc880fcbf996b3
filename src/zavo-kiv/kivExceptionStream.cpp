#include <cstring>
#include <ostream>

#include "StringUtils.h"
#include "kivException.h"
#include "kivIOError.h"

std::ostream& operator<<(std::ostream& os, const kivException& ex) {
  os << ex.getType() << ": ";
  // Told apart by the type's text; the cast only guards against a class that
  // merely claims the name.
  const auto* io = dynamic_cast<const kivIOError*>(&ex);
  if (io != nullptr && std::strcmp(ex.getType(), "kivIOError") == 0) {
    // Decimal whatever base the caller's stream is set to.
    os << "[" << io->getCategory() << " " << Zavo::Util::StringUtils::toString(io->getCode()) << "] ";
  }
  return os << ex.getMessage();
}

std::ostream& operator<<(std::ostream& os, const kivInternalError& ex) {
  return os << "kivInternalError: " << ex.getFile() << "(" << ex.getLine() << ") " << ex.getMessage();
}
