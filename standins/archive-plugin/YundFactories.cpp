// The plug-in's three factories.
#include <string>

#include "YundControls.h"
#include "YundNet.h"
#include "YundParser.h"

namespace {

oManParser* makeParser(YundParser::Kind kind, iManSettings* settings, iManArchive* archive,
                       const char* fileName) {
  if (!settings || !archive || YundControls::parsersRefused()) return nullptr;
  const std::string directory = archive->dataPath.isEmpty() ? "." : archive->dataPath.str();
  YundFile* file = fileName ? YundFile::leftover(directory, fileName) : YundFile::fresh(directory);
  return file ? new YundParser(kind, settings, archive, file) : nullptr;
}

}  // namespace

oManNet* yundlib_iManNet(iManSettings* settings) {
  return new YundNet(settings);
}

oManParser* yundlib_iManData(iManSettings* settings, iManArchive* archive, const char* fileName) {
  return makeParser(YundParser::Kind::Data, settings, archive, fileName);
}

oManParser* yundlib_iManMetadata(iManSettings* settings, iManArchive* archive, const char* fileName) {
  return makeParser(YundParser::Kind::Metadata, settings, archive, fileName);
}
