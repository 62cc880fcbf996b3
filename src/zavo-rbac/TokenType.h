#ifndef ZAVO_RBAC_TOKENTYPE_H
#define ZAVO_RBAC_TOKENTYPE_H

namespace RBAC {

// Any type other than TT_APPLICATION is a master (single-sign-on) token.
enum TokenType { TT_APPLICATION = 0, TT_MASTER = 1, TT_LOCAL_MASTER = 2 };

}  // namespace RBAC

#endif
