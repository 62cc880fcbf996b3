#ifndef ZAVO_RBAC_SECRETTEXT_H
#define ZAVO_RBAC_SECRETTEXT_H

#include <string>

namespace RBAC {

// Overwrites the text's characters in memory, then empties it.
void wipeSecret(std::string& text);

}  // namespace RBAC

#endif
