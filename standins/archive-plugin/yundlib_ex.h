// The plug-in's transfer exceptions, each carrying a text. They are defined in the
// interface library that the manager and the plug-in both link, so the manager
// catches them by type whatever module threw them.
#pragma once

#include <stdexcept>

class netEx : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~netEx() override;
};

// Sent, but slowly.
class netConnSlowEx : public netEx {
 public:
  using netEx::netEx;
  ~netConnSlowEx() override;
};

// Sent; the host gave a debug outcome.
class netDebugEx : public netEx {
 public:
  using netEx::netEx;
  ~netDebugEx() override;
};

// The host asks for the files again.
class netRepeatEx : public netEx {
 public:
  using netEx::netEx;
  ~netRepeatEx() override;
};

// A file could not be written, read or taken.
class netFileEx : public netEx {
 public:
  using netEx::netEx;
  ~netFileEx() override;
};

// No connection, or no reply.
class netConnFailEx : public netEx {
 public:
  using netEx::netEx;
  ~netConnFailEx() override;
};

// The host asks the manager to stop sending.
class netSuspendEx : public netEx {
 public:
  using netEx::netEx;
  ~netSuspendEx() override;
};
