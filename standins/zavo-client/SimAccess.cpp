/*
 * Implements the library's two access methods over simulated devices. Each instance, copies
 * included, enrols its device, property and a copied property template with the library singleton,
 * and keeps the number it gets; its destructor withdraws that number. Every driver callback first
 * reports itself through `check`. `in` consumes the device's next scripted input step, which may
 * invalidate the tag or set its device time; otherwise it takes an indexed element and the stamp
 * tag's time. Monitoring and reads are handed to the library by handle.
 */
#include "SimAccess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Qel2Dpe.h"
#include "SimLibrary.h"
#include "iqelProp.h"

namespace {

// Indexed by identifier, so the order must match DEFAULT (0) and INDEXED (1).
const char* const kNames[] = {"default", "indexed"};

std::string textOf(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

// The range test comes first, so kNames is never indexed out of bounds: 2 or -1 give null.
const char* SimAccess::nameOf(int id) {
  return id == DEFAULT || id == INDEXED ? kNames[id] : nullptr;
}

int SimAccess::idOf(const char* name) {
  if (name == nullptr) return -1;
  for (int id = DEFAULT; id <= INDEXED; ++id) {
    if (std::strcmp(name, kNames[id]) == 0) return id;
  }
  return -1;
}

// An identifier that nameOf rejects never reaches the constructor.
SimAccess* SimAccess::make(int id, const iqelProp& prop) {
  return nameOf(id) != nullptr ? new SimAccess(id, prop) : nullptr;
}

// m_Number is initialised last because it is declared last, so enrol sees the device, property and
// template already set.
SimAccess::SimAccess(int id, const iqelProp& prop)
    : apm(id),
      m_Device(textOf(prop.device())),
      m_Property(textOf(prop.property())),
      m_Template(prop.dup()),
      m_Number(SimLibrary::instance().enrol(m_Device, m_Property, *m_Template)) {}

// A copy enrols again and gets a number of its own, so each instance's destructor withdraws only
// its own enrolment.
SimAccess::SimAccess(const SimAccess& other)
    : apm(other),
      m_Device(other.m_Device),
      m_Property(other.m_Property),
      m_Template(other.m_Template->dup()),
      m_Number(SimLibrary::instance().enrol(m_Device, m_Property, *m_Template)) {}

SimAccess::~SimAccess() {
  if (SimLibrary* library = SimLibrary::existing()) library->withdraw(m_Number);
}

apm* SimAccess::dup() const {
  return new SimAccess(*this);
}

void SimAccess::initialise() {
  check("apm::initialise");
}

void SimAccess::begin(iqelProp*) {
  check("apm::begin");
}

void SimAccess::end(iqelProp*) {
  check("apm::end");
}

bool SimAccess::validate(iqelProp*, bool, imapHw2Kiv*) {
  check("apm::validate");
  return true;
}

// A ClearValid step clears the flag before the validity test, so such a tag returns at once,
// unstamped. A DeviceTime step takes the script's time and skips both the element and the stamp
// tag.
bool SimAccess::in(iqelProp* prop, qelTag* tag, imapHw2Kiv* map) {
  check("apm::in");
  const SimIn step = SimLibrary::instance().scripts().nextIn(m_Device);
  if (step.kind == SimIn::Kind::ClearValid) tag->valid = false;
  if (!tag->valid) return true;
  if (step.kind == SimIn::Kind::DeviceTime) {
    stampAt(*tag, step.timeMs);
    return true;
  }
  if (m_Id == INDEXED && map->hasQlfs() && !takeElement(*prop, *tag, *map)) {
    tag->valid = false;
    return true;
  }
  stamp(*prop, *tag);
  return true;
}

bool SimAccess::out(iqelProp*, qelTag*, imapHw2Kiv*) {
  check("apm::out");
  return true;
}

void SimAccess::monitorOn(qelHandler& handle, const imapHw2Kiv*) {
  SimLibrary::instance().monitorOn(handle);
}

void SimAccess::monitorOff(qelHandler& handle, const imapHw2Kiv*) {
  SimLibrary::instance().monitorOff(handle);
}

kivData* SimAccess::syncGet(qelHandler& handle, const imapHw2Kiv*) {
  return SimLibrary::instance().read(handle);
}

void SimAccess::asyncGet(qelHandler& handle, const imapHw2Kiv*) {
  SimLibrary::instance().readAsync(handle);
}

bool SimAccess::watchdog() {
  check("apm::watchdog");
  return SimLibrary::instance().watchdogKeeps(m_Device);
}

void SimAccess::check(const char* operation) const {
  SimLibrary::instance().check(operation, m_Device.c_str(), m_Property.c_str());
}

bool SimAccess::takeElement(const iqelProp& prop, qelTag& tag, const imapHw2Kiv& map) {
  const char* qualifier = map.hwTagQlf().get(0);
  if (qualifier == nullptr || tag.name == nullptr) return false;
  char* end = nullptr;
  errno = 0;
  // errno is reset first so that only this call's overflow shows; "12" gives 12, while "", "12a"
  // and "-1" are refused.
  const long index = std::strtol(qualifier, &end, 10);
  if (*qualifier == '\0' || *end != '\0' || errno != 0 || index < 0 ||
      index > std::numeric_limits<int>::max()) {
    return false;
  }
  const auto found = prop.kivTags.find(tag.name);
  if (found == prop.kivTags.end()) return false;
  const kiv_vars& source = found->second->data;
  if (source.type != tag.data.type || index >= source.size || tag.data.size < 1) return false;
  qel::copy(tag.data, source, 0, static_cast<int>(index));
  return true;
}

void SimAccess::stamp(const iqelProp& prop, qelTag& tag) {
  const auto found = prop.kivTags.find(SimProperty::STAMP_TAG);
  if (found == prop.kivTags.end()) return;
  const kiv_vars& stampValue = found->second->data;
  // A missing, mistyped or empty stamp tag leaves the tag's device time as it was.
  if (stampValue.type != 1001 || stampValue.size < 1) return;
  stampAt(tag, stampValue.pLong[0]);
}

void SimAccess::stampAt(qelTag& tag, int64_t ms) {
  // Floor division keeps the milliseconds in 0 ... 999 before 1970 too.
  int64_t seconds = ms / 1000;
  // For -1500 ms, division gives -1 s and -500 ms, which the correction below turns into -2 s and
  // 500 ms.
  int64_t milli = ms % 1000;
  if (milli < 0) {
    milli += 1000;
    --seconds;
  }
  // Out of range, the tag is left untouched, periph_time included.
  if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) return;
  tag.periph_time = true;
  tag.sec = static_cast<int32_t>(seconds);
  tag.milli = static_cast<int32_t>(milli);
}
