#ifndef ZAVO_CLIENT_KIVREQUEST_H
#define ZAVO_CLIENT_KIVREQUEST_H

// Stands in for the middleware client library's handle of an asynchronous
// request, which the library hands to the reply handler with every callback.

class kivDeviceHandle;

class kivRequest {
 public:
  virtual ~kivRequest() = default;

  virtual const char* getPropertyName() const = 0;
  virtual const char* getCycleSelector() const = 0;
  virtual kivDeviceHandle* getDeviceHandle() const = 0;
};

#endif
