// The description file: each section names a device, each "dpe=" item starts
// a description of one published element.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ManConfigNotes.h"
#include "ManDesc.h"
#include "ManEscape.h"
#include "ManFileConfig.h"
#include "ManRoot.h"
#include "SelvaneEvents.h"
#include "zavolibs.h"

namespace {

constexpr const char* PREFIX = "ManRoot::config - ";

// One step of the file walk into `into`; false when the walk reports the end
// of a section or of the file by throwing its int.
template <class Step>
bool walked(Step step, CharString& into) {
  try {
    into = step();
    return true;
  } catch (int) {
    return false;
  }
}

// Hands the items to the description, which joins `gc_DPEs` when it is
// built; a failed one is logged and goes. 0, or -1 for a failure.
int build(std::unique_ptr<ManDesc> desc, const CharString& section, ivector<CharString>& items) {
  try {
    desc->config(section, items);
    desc.release();
    return 0;
  } catch (const ManException& ex) {
    log(ETYP_ANY, EV_CONFIG_FILE, CharString(PREFIX) + ex.mess(), true);
    return -1;
  }
}

}  // namespace

int ManRoot::config() {
  pvector<CharString*> lines;
  ManFileConfig::Layout layout;
  int index = 0;
  // The walk's index, its end (-1) as the number of lines.
  const auto at = [&](int walked) { return walked < 0 ? lines.len() : walked; };
  const ManConfigNotes notes(g_manConfigPath, layout.fileLines);
  const auto nextItem = [&](CharString& item) {
    return walked([&] { return ManFileConfig::getItem(lines, index); }, item);
  };
  // Lines skipped on the way to the section line are told.
  const auto nextSection = [&](CharString& section) {
    const int from = at(index);
    const bool found = walked([&] { return ManFileConfig::getSection(lines, index); }, section);
    notes.outsideSections(from, found ? index - 1 : lines.len());
    return found;
  };
  CharString reason;
  if (ManFileConfig::readFileConfig(g_manConfigPath, lines, reason, layout) != ManFileConfig::READ) {
    log(ETYP_ANY, EV_CONFIG_FILE, PREFIX + ManEscape::forLog(g_manConfigPath.c_str()) + " " + reason, true);
    return -1;
  }
  notes.layout(layout, lines.len() == 0);
  if (lines.len() == 0) return 0;
  CharString section;
  if (!nextSection(section)) return 0;

  int result = 0;
  do {
    const int sectionAt = index - 1;
    ivector<CharString> items;
    std::unique_ptr<ManDesc> desc;
    CharString item;
    // A section line followed by another one, or by the end, ends the reading.
    if (!nextItem(item)) {
      notes.noItem(sectionAt, section, at(index));
      return result;
    }
    do {
      // Description files rely on this: "dpe=" anywhere in an item starts a description.
      if (std::strstr(item.c_str(), "dpe=") != nullptr) {
        if (desc) result = std::min(result, build(std::move(desc), section, items));
        if (s_Exit) return result;
        dpeAnswer::Dispatch(1);
        desc = std::make_unique<ManDesc>();
      }
      items.add(item);
    } while (nextItem(item));
    if (desc) {
      result = std::min(result, build(std::move(desc), section, items));
    } else {
      notes.noDescription(sectionAt, section, at(index));
    }
  } while (nextSection(section));
  return result;
}

dpeDesc* ManRoot::desc(int index) {
  if (theRoot == nullptr) throw 0;
  return theRoot->gc_DPEs.get(index);
}
