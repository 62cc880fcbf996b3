#include "ManPlugin.h"

#include <string>

#include "ManCommon.h"
#include "ManEscape.h"
#include "ManOsError.h"

namespace {

// The library's name comes from the command line, and the system's message may repeat it:
// escaped for the log, but for the line break the system ends its message with.
CharString forLog(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  return ManEscape::forLog(text.substr(0, end).c_str()) + text.substr(end).c_str();
}

template <class Factory>
Factory lookUp(const ManLibrary& library, const char* exportedName) {
  return reinterpret_cast<Factory>(library.symbol(exportedName));
}

}  // namespace

ManPlugin::ManPlugin(const char* name) {
  try {
    m_Library = std::make_unique<ManLibrary>(ManLibrary::fileName(name == nullptr ? "" : name));
    m_Net = lookUp<yundlib_NetFactory>(*m_Library, yundlib::NET_FACTORY);
    m_Data = lookUp<yundlib_ParserFactory>(*m_Library, yundlib::DATA_FACTORY);
    m_Metadata = lookUp<yundlib_ParserFactory>(*m_Library, yundlib::METADATA_FACTORY);
  } catch (const ManOsError& error) {
    throw ManException(forLog(error.what()));
  }
}
