#include <cstring>
#include <ostream>

#include "kivException.h"
#include "kivIOError.h"

std::ostream& operator<<(std::ostream& os, const kivException& ex) {
  os << ex.getType() << ": ";
  // Told apart by the type's text; the cast only guards against a class that
  // merely claims the name.
  const auto* io = dynamic_cast<const kivIOError*>(&ex);
  if (io != nullptr && std::strcmp(ex.getType(), "kivIOError") == 0) {
    os << "[" << io->getCategory() << " " << io->getCode() << "] ";
  }
  return os << ex.getMessage();
}

std::ostream& operator<<(std::ostream& os, const kivInternalError& ex) {
  return os << "kivInternalError: " << ex.getFile() << "(" << ex.getLine() << ") " << ex.getMessage();
}
