#ifndef ZAVO_KIV_KIVIOERROR_H
#define ZAVO_KIV_KIVIOERROR_H

#include <cstdint>
#include <memory>
#include <string>

#include "kivData.h"
#include "kivException.h"

// Failed input or output of a device request: a category, a code and,
// optionally, a kivData of details that the exception owns.
class kivIOError : public kivException {
 public:
  kivIOError(const char* category, int32_t code, const char* message);
  kivIOError(const char* category, int32_t code, const char* message, const kivData& details);
  kivIOError(const kivIOError& other);
  kivIOError& operator=(const kivIOError& other);
  ~kivIOError() override;

  const char* getType() const override;
  const char* getCategory() const { return category.c_str(); }
  int32_t getCode() const { return errCode; }
  // Null when there are none.
  const kivData* getDetails() const { return details.get(); }

 private:
  std::string category;
  int32_t errCode;
  std::unique_ptr<kivData> details;
};

#endif
