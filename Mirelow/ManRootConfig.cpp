// The configuration file: one archive per section, its DPE records per item run.
#include <algorithm>
#include <string>
#include <vector>

#include "ManCommon.h"
#include "ManEscape.h"
#include "ManFileConfig.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManRoot.h"
#include "ManSettingWarning.h"
#include "dpeAnswer.h"

namespace {

const char* const CONFIG_PREFIX = "ManRoot::config - ";

}  // namespace

int ManRoot::config() {
  if (m_ConfigRead && m_ConfigPath == m_LastConfigPath) return 0;
  pvector<CharString*> lines;
  ManFileConfig::Layout layout;
  CharString reason;
  if (ManFileConfig::readFileConfig(m_ConfigPath, lines, reason, layout) != ManFileConfig::READ) {
    event(ETYP_ANY, EV_CONFIG,
          CharString(CONFIG_PREFIX) + "error parsing config file " + ManEscape::forLog(m_ConfigPath) + ": " +
              reason);
    return -1;
  }
  // The rest of a long line is read as a line of its own, as the format gives: it may
  // be a key of its own that nobody wrote as one. A line's text ends at a NUL byte.
  for (const CharString& note : ManFileConfig::layoutNotes(ManEscape::forLog(m_ConfigPath), layout))
    log(WTYP_ANY, note, false);
  int total = 0;
  try {
    int index = 0;
    for (CharString section = ManFileConfig::getSection(lines, index);;
         section = ManFileConfig::getSection(lines, index)) {
      total += configureSection(section, lines, index, layout.fileLines);
    }
  } catch (int) {
    // The end of the file.
  } catch (const dpeAnswerEx& ex) {
    // Both texts name what the file says: escaped for the log.
    event(ETYP_ANY, EV_REGISTER, CONFIG_PREFIX + ManEscape::forLog(ex.mess()));
    s_Exit = true;
    return -1;
  } catch (const ManException& ex) {
    event(ETYP_ANY, EV_CONFIG, CONFIG_PREFIX + ManEscape::forLog(ex.mess()));
    return -1;
  }
  m_ConfigRead = true;
  m_LastConfigPath = m_ConfigPath;
  tellArchivesWithoutDpes();
  return total;
}

// A listed archive that the file gives no record (no section of its own, or one without
// a "dpe" item) is not transferred at all: nothing else would say so. Nor would it of an
// entry that is not named after the manager, which no section can name.
void ManRoot::tellArchivesWithoutDpes() const {
  const std::string prefix = g_rootManDpe.str();
  for (const CharString& datapoint : m_ArchList) {
    const std::string text = datapoint.str();
    if (text.compare(0, prefix.size(), prefix) != 0) {
      ManSettingWarning::warn(ManEscape::forLog(g_rootManDpe), "Settings.man_ArchList",
                              ManEscape::forLog(datapoint),
                              "is not named after the manager (" + ManEscape::forLog(g_rootManDpe) +
                                  "<archive>): no section of " + ManEscape::forLog(m_ConfigPath) +
                                  " can describe it, nothing of it is transferred");
      continue;
    }
    const CharString section = text.substr(prefix.size()).c_str();
    const ManArchive* configured = archive(section);
    if (configured != nullptr && !configured->dpes.empty()) continue;
    log(WTYP_ANY,
        ManEscape::forLog(section) + " has no DPE in " + ManEscape::forLog(m_ConfigPath) + " (no [" +
            ManEscape::forLog(section) +
            "] section with a \"dpe\" item): nothing of the archive is transferred",
        false);
  }
}

int ManRoot::configureSection(const CharString& section, pvector<CharString*>& lines, int& index,
                              const std::vector<int>& fileLines) {
  ManArchive* archive = this->archive(section);
  if (archive != nullptr) {
    archive->restart();
  } else {
    const CharString datapoint = g_rootManDpe + section;
    if (m_ArchList.empty())
      throw ManException("wrong [" + section + "] config section: Settings.man_ArchList is empty");
    if (std::find(m_ArchList.begin(), m_ArchList.end(), datapoint) == m_ArchList.end()) {
      throw ManException("wrong [" + section + "] config section");
    }
    auto created = std::make_unique<ManArchive>(section);
    created->connect();
    archive = created.get();
    m_Archives.push_back(std::move(created));
    archives.emplace_back(section, archive);
  }
  const int count = archive->configure(lines, index, fileLines);
  log(ITYP_CONFIG, archive->name + " has been configured for " + std::to_string(count).c_str() + " DPEs",
      false);
  dpeAnswer::dpeSetValue(archive->dpeGetPath("Settings.arch_TotalDpe"), count);
  return count;
}
