#ifndef ZAVO_RBAC_BYTEVECTOR_H
#define ZAVO_RBAC_BYTEVECTOR_H

#include <vector>

namespace RBAC {

// Raw bytes of tokens and addresses; the same element type as the Base64 coder uses.
typedef std::vector<signed char> ByteVector;

}  // namespace RBAC

#endif
