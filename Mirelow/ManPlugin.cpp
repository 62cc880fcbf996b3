#include "ManPlugin.h"

#include "ManCommon.h"
#include "ManOsError.h"

namespace {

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
    throw ManException(error.what());
  }
}
