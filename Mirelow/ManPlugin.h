// The bound plug-in library and its three factories.
#pragma once

#include <memory>

#include "ManLibrary.h"
#include "yundlib.h"

class ManPlugin {
 public:
  // Loads the library (`name` with the platform's suffix unless it holds it) and
  // looks up the net, data and metadata factories in this order. Throws
  // ManException "<file name>: <system message>" or "<exported name>: <system
  // message>"; a failed look-up leaves the later factories unsought.
  explicit ManPlugin(const char* name);

  yundlib_NetFactory net() const { return m_Net; }
  yundlib_ParserFactory data() const { return m_Data; }
  yundlib_ParserFactory metadata() const { return m_Metadata; }

 private:
  std::unique_ptr<ManLibrary> m_Library;
  yundlib_NetFactory m_Net = nullptr;
  yundlib_ParserFactory m_Data = nullptr;
  yundlib_ParserFactory m_Metadata = nullptr;
};
