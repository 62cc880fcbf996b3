#ifndef COMMON_KIVVARS_H
#define COMMON_KIVVARS_H

#include <cstdint>

#include "kivDataEntry.h"

// A value in middleware representation: `size` elements of the type `type`
// (1001 ... 1008; 1000 is no type). The middleware client library reads this
// layout, so the fields keep their order and widths. The holder owns its
// array unless `lock` is set; the strings of a string holder are always its own.
class kiv_vars {
 public:
  kiv_vars() = default;
  kiv_vars(int type, void* values, int size, bool lock);
  kiv_vars(const kiv_vars&) = delete;
  kiv_vars& operator=(const kiv_vars&) = delete;
  virtual ~kiv_vars();

  // Bytes per element of a type code; 0 outside 1000 ... 1008.
  static int sizeof_type(int type);
  int sizeof_type() const { return sizeof_type(type); }
  // "unk" outside 1000 ... 1008.
  const char* nameof_type() const;

  // Releases, then holds n zero-filled elements of its own.
  void alloc(int type, int n);
  void alloc(int n);
  void release();

  // Bytes of the elements held: size x bytes per element; 0 without an array.
  int total() const;
  // Releases, then is empty, of `type`, with `lock` as given.
  void attach(int type, bool lock);
  // Releases, then holds `other`'s type, array and size. With `lock` the array
  // stays `other`'s; without, `other` hands it over and is left empty (an
  // array `other` borrowed stays borrowed).
  void attach(kiv_vars& other, bool lock);
  // Lets go of the array without freeing it, as the toolkit's containers
  // clear: empty and unlocked. A string holder frees its strings whatever
  // `lock` says, so it lets go of a borrowed string array this way.
  void clear();
  // True when `name` is the text name of the holder's type ("long", not "int").
  bool isType(const char* name) const;
  // True when `name` is a time-stamp form the holder's type carries:
  // "longlong" and "longlongnano" for 1001, "double" for 1004.
  bool isTime(const char* name) const;

  int32_t type = 1000;
  union {
    void* pVoid = nullptr;
    longlong* pLong;
    int32_t* pInt;
    int16_t* pShort;
    double* pDouble;
    float* pFloat;
    bool* pBool;
    char** pStr;
    signed char* pByte;
  };
  int32_t size = 0;
  bool lock = false;
};
typedef kiv_vars KIV_VARS;
// The client library fills holders through these fields: their widths are
// the same on every build.
static_assert(sizeof(kiv_vars::type) == 4 && sizeof(kiv_vars::size) == 4 && sizeof(kiv_vars::lock) == 1,
              "kiv_vars field widths");
static_assert(sizeof(*kiv_vars::pLong) == 8 && sizeof(*kiv_vars::pInt) == 4 && sizeof(*kiv_vars::pShort) == 2 &&
                  sizeof(*kiv_vars::pDouble) == 8 && sizeof(*kiv_vars::pFloat) == 4 &&
                  sizeof(*kiv_vars::pBool) == 1 && sizeof(*kiv_vars::pByte) == 1,
              "kiv_vars element widths");

// One row of the middleware type table.
struct kiv_type_info {
  int32_t t_size;
  const char* t_name;
};
// Indexed by type code - 1000; the names are display names.
extern const kiv_type_info kiv_data_type[9];

#endif
