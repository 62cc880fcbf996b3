#ifndef ZAVO_RBAC_RBACCLOCK_H
#define ZAVO_RBAC_RBACCLOCK_H

#include <cstdint>

namespace RBAC {

// The one clock of the access-control library: token expiry and renewal.
namespace Clock {

// Seconds since 1970-01-01 UTC.
typedef int64_t (*Source)();

int64_t nowSeconds();
// Replaces the wall clock (tests); a null source restores it.
void setSource(Source source);

}  // namespace Clock
}  // namespace RBAC

#endif
