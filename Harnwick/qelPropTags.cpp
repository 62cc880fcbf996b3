// A delivery's tags from the entries of a data set the library gave.
#include <memory>
#include <optional>

#include "ManLogLines.h"
#include "Qel2Dpe.h"
#include "kivData.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelProp.h"

int qelProp::addTags(const kivData& data, const char* where) {
  int dropped = 0;
  for (int i = 0; i < data.size(); ++i) {
    const auto* entry = static_cast<const kivDataEntry*>(data.elementAt(i));
    auto tag = std::make_unique<qelTag>(entry->tag());
    try {
      tag->data.type = entry->getValueType();
      qel::get(&tag->data, entry);
      // A data set names each tag once; the map keeps what it took.
      if (kivTags.find(entry->tag()) == kivTags.end()) {
        kivTags.add(entry->tag(), tag.get());
        tag.release();
      }
      continue;
    } catch (...) {
      // Whatever the conversion throws, only this entry is lost.
    }
    ++dropped;
    if (const std::optional<CharString> key = pConn->lockedKey()) {
      log(ETYP_ANY, CharString(where) + *key + "$" + entry->tag(), true);
    }
  }
  return dropped;
}
