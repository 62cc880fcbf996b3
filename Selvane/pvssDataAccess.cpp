#include "pvssDataAccess.h"

#include "ManDesc.h"
#include "ManDescAnswer.h"
#include "ManHooks.h"
#include "ManLog.h"
#include "ManRoot.h"
#include "PropertyName.h"
#include "Qel2Dpe.h"
#include "SelvaneEvents.h"
#include "dpeAnswer.h"
#include "dpePvssLock.h"
#include "zavolibs.h"

namespace {

const char* tagName(const char* setting) {
  return setting != nullptr ? setting : "";
}

}  // namespace

pvssDataAccess::pvssDataAccess(qelProp* prop) : apmDataAccess(prop) {
  prop->apm(this);
}

bool pvssDataAccess::hasPvssData() const {
  for (int i = 0; i < m_Tags.len(); ++i) {
    if (m_Tags.get(i)->hasPvssData()) return true;
  }
  return false;
}

CharString pvssDataAccess::tagText(int index) const {
  return propertyName(prop()) + "$" + m_Tags.key(index);
}

void pvssDataAccess::warn(int index, const char* problem) const {
  log(WTYP_ANY, EV_CONVERSION, tagText(index) + problem, true);
}

void pvssDataAccess::pvss2kiv(kivData* out) {
  for (int i = 0; i < m_Tags.len(); ++i) {
    try {
      m_Tags.get(i)->pvss2kiv(m_Tags.key(i), out);
    } catch (const qelFuncEx&) {
      warn(i, " - invalid data conversion method");
    }
  }
}

bool pvssDataAccess::kiv2pvss(const kivData& in) {
  bool converted = true;
  for (int i = 0; i < m_Tags.len(); ++i) {
    try {
      m_Tags.get(i)->kiv2pvss(m_Tags.key(i), in);
    } catch (const qelFuncEx&) {
      warn(i, " - invalid data conversion method");
      converted = false;
    } catch (const qelDataEx&) {
      warn(i, " - problems extracting KIV tag");
      converted = false;
    }
  }
  return converted;
}

void pvssDataAccess::get(kivData* out, const kivData*) {
  if (out == nullptr) {
    apmDataAccess::get(nullptr, nullptr);
    return;
  }
  if (!hasPvssData()) throw srvPropEx("");
  pvss2kiv(out);
}

void pvssDataAccess::set(const kivData& value, const kivData&, bool) {
  // Looked up before anything is converted: a set that cannot be applied
  // leaves the holders alone. A missing tag or description throws the int 0.
  const char* dataName = tagName(g_zavoDataTagName);
  const qelTag* dataTag = m_Tags.get(m_Tags.n_key(dataName));
  const qelTag* timeTag = m_Tags.get(m_Tags.n_key(tagName(g_zavoTimeTagName)));
  auto* desc = dynamic_cast<ManDesc*>(ManRoot::desc(prop()->desc()));
  if (desc == nullptr) throw 0;
  bool converted;
  {
    // The library's threads read the holders.
    const dpePvssLock lock;
    converted = kiv2pvss(value);
  }
  // A tag that failed keeps its earlier value, which no client set now.
  if (converted) write(*desc, *dataTag, *timeTag, dataName);
  // Whatever became of the write, the holders show the client's value, and a
  // hotlink of the write may have been refused as older than a change not
  // yet seen: the element's own value and time are served from now on.
  reread(*desc);
}

void pvssDataAccess::write(ManDesc& desc, const qelTag& dataTag, const qelTag& timeTag,
                           const char* dataName) {
  if (!dataTag.hasPvssData()) {
    log(WTYP_ANY, EV_CONVERSION, dpeAnswer::dpeGetPath(&desc) + " - can't take '" + dataName + "' KIV tag",
        true);
    return;
  }
  // With equal tag names the one tag is the value, never its own time stamp.
  const bool timed = &timeTag != &dataTag && timeTag.hasPvssData();
  try {
    dpeAnswer::dpeSetDescValue(&desc, ManDescAnswer::VALUE_POINT, timed ? ManDescAnswer::STIME_POINT : -1);
  } catch (const dpeAnswerEx& ex) {
    log(ETYP_ANY, EV_DPE_ACCESS, ex.mess(), true);
  }
}

void pvssDataAccess::reread(ManDesc& desc) {
  if (s_Exit) return;
  try {
    desc.reread();
  } catch (const dpeAnswerEx& ex) {
    log(ETYP_ANY, EV_DPE_ACCESS, ex.mess(), true);
  }
}
