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

#endif
