#ifndef ZAVO_RBAC_TOKENTYPE_H
#define ZAVO_RBAC_TOKENTYPE_H

#include <cstdint>

namespace RBAC {

// Any type other than TT_APPLICATION is a master (single-sign-on) token. Fixed width: servers may send
// types this client does not know, and such values must stay valid.
enum TokenType : int32_t { TT_APPLICATION = 0, TT_MASTER = 1, TT_LOCAL_MASTER = 2 };

}  // namespace RBAC

#endif
