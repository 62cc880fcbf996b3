// The plug-in's three factories.
#include <string>

#include "YundControls.h"
#include "YundNet.h"
#include "YundParser.h"

namespace {

oManParser* makeParser(YundParser::Kind kind, iManSettings* settings, iManArchive* archive,
                       const char* fileName) {
  // A missing settings or archive, or refusal by the test controls, yields no parser.
  if (!settings || !archive || YundControls::parsersRefused()) return nullptr;
  // An archive without a data path writes into the current directory.
  std::string directory = archive->dataPath.isEmpty() ? "." : archive->dataPath.str();
  // Without a file name a new file is made. With one, the parser takes over an existing file.
  if (!fileName) {
    YundFile* file = YundFile::fresh(directory);
    return new YundParser(kind, settings, archive, file);
  }
  // A leftover is named on its own (in the data path) or with its directory.
  std::string name = fileName;
  // Either separator splits the name: "logs/old/yund_1.xml" gives directory "logs/old" and name
  // "yund_1.xml".
  const size_t separator = name.find_last_of("/\\");
  if (separator != std::string::npos) {
    directory = name.substr(0, separator);
    name.erase(0, separator + 1);
  }
  YundFile* file = YundFile::leftover(directory, name.c_str());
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
