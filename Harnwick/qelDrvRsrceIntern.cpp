// The framework's hooks of the internal elements and what their values set.
#include <memory>

#include "DynVar.hxx"
#include "IntegerVar.hxx"
#include "ManCommon.h"
#include "ManLogLines.h"
#include "QelContextFilter.h"
#include "dpeIntern.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"

namespace {

// Stands for every element the framework is not to connect, and for those not
// resolved; it lives as long as the program, as the framework keeps a reference.
const DpIdentifier g_noIdentifier;

// Definitions shorter than this are skipped without a message.
constexpr int MIN_DEFINITION = 2;

void addFilter(pmapper<qelContextFilt*>& filters, const CharString& item) {
  CharString definition(item);
  common::trim(definition);
  if (definition.len() < MIN_DEFINITION) return;
  auto filter = std::make_unique<qelContextFilt>();
  try {
    filter->init(definition);
  } catch (const CharString& e) {
    log(ETYP_ANY,
        CharString("qelDrvRsrce::answer4DpId: \"") + definition + "\" context filter init error - " + e,
        true);
    return;
  }
  filters.add(filter->type(), filter.get());
  filter.release();
}

}  // namespace

int qelDrvRsrce::getNumberOfDpNames() {
  return theDpeIntern.len();
}

const CharString& qelDrvRsrce::getDpName4Query(int index) {
  static CharString name;
  name = theDpeIntern.key(index);
  return name;
}

bool qelDrvRsrce::setDpIdentifier(const CharString& name, const DpIdentifier& id) {
  const int index = theDpeIntern.n_key(name.c_str());
  if (index < 0) return false;
  theDpeIntern.get(index)->ident = std::make_unique<DpIdentifier>(id);
  if (!id.isNull()) return true;
  log(ETYP_ANY, CharString("qelDrvRsrce::setDpIdentifier: internal DPE ") + name + " connection error", true);
  // No first value will come: the workers are not to wait for it for ever.
  if (name == m_cfgDpSCFilters.c_str() && !m_cSCFilters) takeFilters(nullptr);
  return true;
}

bool qelDrvRsrce::allIdsGot() {
  for (int i = 0; i < theDpeIntern.len(); ++i) {
    if (theDpeIntern.get(i)->ident == nullptr) return false;
  }
  return true;
}

int qelDrvRsrce::getNumberOfIds2Connect() {
  return theDpeIntern.len();
}

const DpIdentifier& qelDrvRsrce::getId2Connect(int index) {
  const DpIdentifier& id = getInternalDpId(index);
  return isConnected(index) ? id : g_noIdentifier;
}

int qelDrvRsrce::isInternalDpId(const DpIdentifier& id) {
  const int index = getIndexOfHotlink(id);
  return index >= 0 && isConnected(index) ? INTERNAL_DP_ID : 0;
}

void qelDrvRsrce::answer4DpId(const DpIdentifier& id, Variable* value) {
  const std::unique_ptr<Variable> owned(value);
  if (isInternalDpId(id) != INTERNAL_DP_ID) return;
  const int index = getIndexOfHotlink(id);
  if (value != nullptr && takeSetting(index, *value)) return;
  // Read once per run: later values change nothing until the driver restarts.
  if (theDpeIntern.key(index) == m_cfgDpSCFilters && !m_cSCFilters) takeFilters(value);
}

int qelDrvRsrce::getIndexOfHotlink(const DpIdentifier& id) const {
  if (id.isNull()) return -1;
  for (int i = 0; i < theDpeIntern.len(); ++i) {
    const dpeIntern* entry = theDpeIntern.get(i);
    if (entry->ident != nullptr && *entry->ident == id) return i;
  }
  return -1;
}

const DpIdentifier& qelDrvRsrce::getInternalDpId(int index) const {
  const dpeIntern* entry = theDpeIntern.get(index);
  return entry->ident != nullptr ? *entry->ident : g_noIdentifier;
}

bool qelDrvRsrce::takeSetting(int index, const Variable& value) {
  const char* name = theDpeIntern.key(index);
  if (name == m_cfgDpArgs) {
    setArgs(value.formatValue(CharString()).c_str());
    return true;
  }
  if (name == m_cfgDpSuspOnBck) {
    // The element holds an integer; a value of another kind changes nothing.
    if (value.isA() == INTEGER_VAR) m_cSuspOnBck = static_cast<const IntegerVar&>(value).getValue();
    return true;
  }
  return false;
}

bool qelDrvRsrce::isConnected(int index) const {
  const char* name = theDpeIntern.key(index);
  return name == m_cfgDpArgs || name == m_cfgRbacToken || name == m_cfgDpSCFilters ||
         name == m_cfgDpSuspOnBck;
}

void qelDrvRsrce::takeFilters(const Variable* definitions) {
  auto filters = std::make_unique<pmapper<qelContextFilt*>>(true);
  if (const auto* list = dynamic_cast<const DynVar*>(definitions)) {
    for (uint32_t i = 0; i < list->getNumberOfItems(); ++i) {
      addFilter(*filters, list->getAt(i)->formatValue(CharString()));
    }
  }
  m_cSCFilters = std::move(filters);
  // The library reads the filters when it makes an acquisition method.
  for (qelConn* conn : theConn) {
    if (conn->m_Apm != nullptr) conn->createAccess(conn->m_Apm->m_Id);
  }
  clearInit();
}
