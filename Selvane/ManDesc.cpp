/*
 * Publishes one element through the server library. `config` reads the section's items, then makes
 * a device and a property, attaches a data access and finds or makes a time tag and a data tag.
 * Next it checks the element's type against both conversion tables and opens a `ManDescAnswer`
 * that fills the tags' holders. The description then joins `theRoot->gc_DPEs`, and the property
 * records its index there; a second `config` for the same property is refused through that index.
 * `update` tells the property after each delivery, and `disconnect` ends the connection, also from
 * the destructor.
 */
#include "ManDesc.h"

#include <cstring>
#include <memory>

#include "ManDescAnswer.h"
#include "ManDescItems.h"
#include "ManRoot.h"
#include "Manager.hxx"
#include "PropertyName.h"
#include "Qel2Dpe.h"
#include "pvssDataAccess.h"
#include "qelServer.h"
#include "qelTag.h"
#include "zavolibs.h"

namespace {

struct TypeWord {
  const char* word;
  int type;
};

// Matched by exact text, so the order does not matter; "longlongnano" is handled apart because it
// also sets the nano flag.
constexpr TypeWord kTypeWords[] = {
    {"longlong", 1001}, {"long", 1002},    {"short", 1003},  {"double", 1004},
    {"float", 1005},    {"boolean", 1006}, {"string", 1007}, {"byte", 1008},
};
constexpr const char* LONGLONG_NANO = "longlongnano";
constexpr int KIV_LONGLONG = 1001;
constexpr int KIV_FIRST = 1001;

// The element is connected for changes when the direction has this bit ("out").
constexpr int DIRECTION_PUBLISHED = 2;

[[noreturn]] void fail(const CharString& text) {
  throw ManException(text);
}

// Both conversion tables have a function for the pair.
bool convertible(int holderType, int kivType) {
  // Holder types count from 1 and middleware types from 1001. For example, holder 4 with "double"
  // (1004) looks at row 3, column 3.
  const int row = holderType - 1;
  const int column = kivType - KIV_FIRST;
  return get_qeldpe[row][column] != nullptr && set_qeldpe[row][column] != nullptr;
}

pvssDataAccess& accessOf(qelProp* prop) {
  auto* access = dynamic_cast<pvssDataAccess*>(prop->apm());
  // The int 0 is thrown when the property's data access is not a `pvssDataAccess`.
  if (access == nullptr) throw 0;
  return *access;
}

}  // namespace

ManDesc::~ManDesc() {
  disconnect();
}

int ManDesc::parseType(const char* name, int* nano) {
  if (name == nullptr) return -1;
  for (const TypeWord& entry : kTypeWords) {
    if (std::strcmp(name, entry.word) == 0) return entry.type;
  }
  // `nano` is written only on this path, so callers set it to 0 beforehand.
  if (std::strcmp(name, LONGLONG_NANO) != 0) return -1;
  *nano = 1;
  return KIV_LONGLONG;
}

void ManDesc::config(const CharString& section, ivector<CharString>& items) {
  ManDescItems read = ManDescItems::read(items);
  // The items are emptied before any check can throw, which is why the list is empty in every
  // case.
  items.rm();
  delete[] m_dpeName;
  // The name and alias strings now belong to the description; the former ones are freed first, so
  // a repeated `config` does not keep them.
  m_dpeName = read.dpeName.release();
  delete[] m_dpeAlias;
  m_dpeAlias = read.dpeAlias.release();

  // For example, section "dev" and property "p" give "dev$p - ".
  const CharString prefix = section + "$" + read.property + " - ";
  if (read.property.isEmpty()) fail(section + " - no property name found");
  if (m_dpeName == nullptr && m_dpeAlias == nullptr) fail(prefix + "wrong DPE name/alias pair");
  if (read.direction == 0) fail(prefix + "wrong direction");
  if (read.valueType == -1) fail(prefix + "wrong KIV value type");
  if (read.timeType == -1) fail(prefix + "wrong KIV time type");

  qelServer* server = theServer;
  m_devId = server->add(section);
  qelDev* device = server->dev(m_devId);
  m_propId = device->add(read.property);
  qelProp* prop = device->prop(m_propId);
  // A second data access would take the holders the first description's
  // connection still writes into.
  if (prop->desc() >= 0) fail(prefix + "property already published");
  prop->direction(read.direction);
  // `accessOf` below reads the property's data access, so this attach must come before the tags
  // are looked up.
  zavolibsAttachDda2Prop(new pvssDataAccess(prop));

  pmapper<qelTag*>& tags = accessOf(prop).tags();
  qelTag* timeTag = tags.get(tag(prop, g_zavoTimeTagName, read.timeType));
  // The time holder type comes from the "time" item: 11, 12 or 13.
  timeTag->value()->type = read.timeHolderType;
  qelTag* dataTag = tags.get(tag(prop, g_zavoDataTagName, read.valueType));
  // Equal tag names give one tag of the time type, which shows the value; the
  // source time then has a holder of the connection's own.
  const bool oneTag = dataTag == timeTag;
  DPE_VARS* dataHolder = dataTag->value();

  const CharString path = dpeAnswer::dpeGetPath(this);
  DpIdentifier id;
  dpeAnswer::dpeExists(path, id);
  DpElementType elementType;
  if (!Manager::getElementType(id, elementType)) fail(prefix + "invalid DPE type request");
  // A result below 1 means the element's type has no holder type.
  const int dataHolderType = dpeAnswer::dpeMapType(elementType);
  if (dataHolderType < 1) fail(prefix + "wrong DPE data type");
  dataHolder->type = dataHolderType;
  // The data tag's own type is checked, not `read.valueType`: with one shared tag, this is the
  // time type.
  if (!convertible(dataHolderType, *dataTag->type()))
    fail(prefix + "invalid dpe2kiv data transformation method");
  if (!convertible(read.timeHolderType, read.timeType)) {
    fail(prefix + "invalid KIV timestamp transformation method");
  }

  auto* answer = new ManDescAnswer(this);
  m_pConnAnswer = answer;
  // With one shared tag, its holder carries the value, so the source time goes into the answer's
  // own holder of the time holder type.
  if (oneTag) {
    answer->addTimestamp(path + ":_original.._stime", read.timeHolderType);
  } else {
    answer->addTimestamp(path + ":_original.._stime", timeTag->value());
  }
  answer->add(path + ":_original.._value", dataHolder);
  // Connected for changes only with "out" (2) or "in/out" (3).
  if ((read.direction & DIRECTION_PUBLISHED) != 0) {
    // Also a connect that failed may have been made.
    m_Connected = true;
    answer->connect();
  }
  // The current value is read once in either case.
  answer->get();

  theRoot->gc_DPEs.add("", this);
  // The description was just appended, so its index is the last one.
  prop->desc(theRoot->gc_DPEs.len() - 1);
}

void ManDesc::update(bool hotlink) {
  if (theRoot != nullptr && theRoot->m_stPvss != nullptr) {
    // Adds 1 to the hotlink row or the answer row; both rows are summed.
    theRoot->m_stPvss->set(1.0, hotlink ? ManRoot::ROW_HOTLINKS : ManRoot::ROW_ANSWERS);
  }
  qelProp* prop = property();
  if (prop == nullptr) return;
  const auto failed = [this](const ManException& ex) {
    return srvPropEx(toString() + " update error, " + ex.mess());
  };
  try {
    // A hotlink passes a new `kivData`; a read passes null.
    prop->update(hotlink ? new kivData : nullptr);
  } catch (const srvPropEx& ex) {
    // Both caught kinds are handed to a lambda that takes a `ManException`, and are rethrown as
    // `srvPropEx` naming the property.
    throw failed(ex);
  } catch (const srvEx& ex) {
    throw failed(ex);
  }
}

void ManDesc::reread() {
  // `config` makes the connection, always of this type.
  static_cast<ManDescAnswer*>(m_pConnAnswer)->reread(this);
}

void ManDesc::disconnect() {
  // Nothing to end before `config` reached the connect, or after an earlier disconnect.
  if (!m_Connected || m_pConnAnswer == nullptr) return;
  m_pConnAnswer->disconnect();
  m_Connected = false;
}

const qelDev* ManDesc::kivDevice() const {
  const qelServer* server = theServer;
  // A negative id means `config` did not get that far.
  if (m_devId < 0 || server == nullptr) return nullptr;
  return server->dev(m_devId);
}

qelProp* ManDesc::property() const {
  const qelDev* device = kivDevice();
  if (m_propId < 0 || device == nullptr) return nullptr;
  return device->prop(m_propId);
}

const qelProp* ManDesc::kivProperty() const {
  return property();
}

CharString ManDesc::toString() const {
  const qelProp* prop = kivProperty();
  // "$" alone stands for a description not yet configured.
  return prop != nullptr ? propertyName(prop) : CharString("$");
}

int ManDesc::tag(qelProp* prop, const char* name, int type) {
  pmapper<qelTag*>& tags = accessOf(prop).tags();
  const char* key = name != nullptr ? name : "";
  // An existing tag of that name is reused, so the type given on the first call stays.
  const int found = tags.n_key(key);
  if (found >= 0) return found;
  // The unique_ptr frees the tag if `add` throws; it is released only once the map holds the tag.
  auto made = std::make_unique<qelTag>(type);
  tags.add(key, made.get());
  made.release();
  // Appended last; the position `add` returns is not relied on.
  return tags.len() - 1;
}

const qelTag* ManDesc::tag(qelProp* prop, int index) {
  return accessOf(prop).tags().get(index);
}
