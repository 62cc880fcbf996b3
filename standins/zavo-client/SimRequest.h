#ifndef ZAVO_CLIENT_SIMREQUEST_H
#define ZAVO_CLIENT_SIMREQUEST_H

#include <cstdint>
#include <string>

#include "kivRequest.h"

// The library's side of an open handle: its number in the library.
class kivDeviceHandle {
 public:
  explicit kivDeviceHandle(uint64_t id) : m_Id(id) {}
  uint64_t id() const { return m_Id; }

 private:
  uint64_t m_Id;
};

// The request handed to every callback; lives for the callback only.
class SimRequest : public kivRequest {
 public:
  SimRequest(std::string property, std::string cycle, kivDeviceHandle* handle)
      : m_Property(std::move(property)), m_Cycle(std::move(cycle)), m_Handle(handle) {}

  const char* getPropertyName() const override { return m_Property.c_str(); }
  const char* getCycleSelector() const override { return m_Cycle.c_str(); }
  kivDeviceHandle* getDeviceHandle() const override { return m_Handle; }

 private:
  std::string m_Property;
  std::string m_Cycle;
  kivDeviceHandle* m_Handle;
};

#endif
