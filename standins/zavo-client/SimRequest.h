#ifndef ZAVO_CLIENT_SIMREQUEST_H
#define ZAVO_CLIENT_SIMREQUEST_H

#include <cstdint>

#include "kivRequest.h"

// The library's side of an open handle: its number in the library.
class kivDeviceHandle {
 public:
  explicit kivDeviceHandle(uint64_t id) : m_Id(id) {}
  uint64_t id() const { return m_Id; }

 private:
  uint64_t m_Id;
};

// The request handed to every callback; lives for the callback only, and the
// texts it names outlive it.
class SimRequest : public kivRequest {
 public:
  SimRequest(const char* property, const char* cycle, kivDeviceHandle* handle)
      : m_Property(property), m_Cycle(cycle), m_Handle(handle) {}

  const char* getPropertyName() const override { return m_Property; }
  const char* getCycleSelector() const override { return m_Cycle; }
  kivDeviceHandle* getDeviceHandle() const override { return m_Handle; }

 private:
  const char* m_Property;
  const char* m_Cycle;
  kivDeviceHandle* m_Handle;
};

#endif
