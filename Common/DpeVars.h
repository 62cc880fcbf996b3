#ifndef COMMON_DPEVARS_H
#define COMMON_DPEVARS_H

#include <cstdint>
#include <ctime>

#include "kivDataEntry.h"

// A value in datapoint representation: `size` elements of the datapoint type
// `type` (1 ... 17, a type and its dynamic list alternating: bit, integer,
// unsigned, float, time, then 11 and 12 time as 64-bit milliseconds, 13 time
// as a 64-bit float, char, text). Ownership as in kiv_vars: the array unless
// `lock` is set; the strings of the text types always.
class dpe_vars {
 public:
  dpe_vars() = default;
  // Empty, of `type`, with `lock` as given.
  dpe_vars(int type, bool lock);
  // Takes the fields; an owned array is one made with new[] of the type's element.
  dpe_vars(int type, void* values, int size, bool lock);
  dpe_vars(const dpe_vars&) = delete;
  dpe_vars& operator=(const dpe_vars&) = delete;
  virtual ~dpe_vars();

  // Bytes per element of a type code; 0 outside 1 ... 17.
  static int sizeof_type(int type);
  int sizeof_type() const { return sizeof_type(type); }

  // Releases, then holds n zero-filled elements of its own.
  void alloc(int type, int n);
  void alloc(int n);
  void release();

  // Bytes of the elements held: size x bytes per element; 0 without an array.
  int total() const;
  // Releases, then is empty, of `type`, with `lock` as given.
  void attach(int type, bool lock);
  // Releases (unless `values` is its own array), then takes the fields.
  void attach(int type, void* values, int size, bool lock);
  // Lets go of the array without freeing it, as the toolkit's containers
  // clear: empty and unlocked. A text holder frees its strings whatever
  // `lock` says, so it lets go of a borrowed text array this way.
  void clear();

  int32_t type = 0;
  union {
    void* pVoid = nullptr;
    bool* pBit;
    int32_t* pInt;
    uint32_t* pUInt;
    double* pFloat;
    time_t* pTime;
    longlong* pTimeLLong;
    double* pTimeDouble;
    char* pChar;
    char** pText;
  };
  int32_t size = 0;
  bool lock = false;
};
typedef dpe_vars DPE_VARS;
static_assert(sizeof(dpe_vars::type) == 4 && sizeof(dpe_vars::size) == 4 && sizeof(dpe_vars::lock) == 1,
              "dpe_vars field widths");
static_assert(sizeof(*dpe_vars::pBit) == 1 && sizeof(*dpe_vars::pInt) == 4 && sizeof(*dpe_vars::pUInt) == 4 &&
                  sizeof(*dpe_vars::pFloat) == 8 && sizeof(*dpe_vars::pTimeLLong) == 8 &&
                  sizeof(*dpe_vars::pTimeDouble) == 8 && sizeof(*dpe_vars::pChar) == 1,
              "dpe_vars element widths");
// The time holder keeps the platform's time_t, which the value and API calls share with it: 4
// bytes on 32-bit Linux, where its times end in 2038 as the platform's do (type 11 carries
// later ones), 8 on 64-bit builds.
static_assert(sizeof(*dpe_vars::pTime) == (sizeof(void*) == 4 ? 4 : 8), "dpe_vars time element width");

#endif
