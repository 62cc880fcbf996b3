/*
 * Implements the handle by delegating each operation to the shared simulated library, which gets
 * the handle itself so it can read the names and use or fill its fields. The handle owns its name
 * texts, context data and reply handler, and frees them on destruction after closing its device
 * handle.
 */
#include "qelHandler.h"

#include "SimLibrary.h"
#include "SimRequest.h"
#include "kivData.h"
#include "kivReplyHandler.h"

qelHandler::qelHandler()
    : m_Handle(nullptr),
      m_Reply(nullptr),
      m_Device(nullptr),
      m_Property(nullptr),
      m_Cycle(nullptr),
      m_OnChange(false),
      m_RbacFlag(false),
      m_ContextData(nullptr) {}

qelHandler::~qelHandler() {
  // No delivery may reach the reply handler once it is gone.
  if (m_Handle != nullptr) {
    // existing() is used rather than instance(), so destroying a handle never brings a library
    // into being; with no library there is nothing to close.
    if (SimLibrary* library = SimLibrary::existing()) library->close(m_Handle->id());
    delete m_Handle;
  }
  delete[] m_Device;
  delete[] m_Property;
  delete[] m_Cycle;
  delete m_ContextData;
  delete m_Reply;
}

kivKivService* qelHandler::qelInit(const char* names, const char* testServer, CharString& info) {
  return SimLibrary::instance().openService(names, testServer, info);
}

void qelHandler::qelHandle() {
  if (m_Handle != nullptr) return;
  SimLibrary::instance().open(*this);
}

void qelHandler::qelSetContext(kivData* context) {
  kivData* old = m_ContextData;
  m_ContextData = context;
  // Passing the pointer already held keeps it rather than freeing it. The check runs after the
  // swap, so the new data is the handle's even when the check throws.
  if (old != context) delete old;
  SimLibrary::instance().check("qelHandler::qelSetContext", m_Device, m_Property);
}

void qelHandler::qelSetSync(const kivData& request) {
  SimLibrary::instance().setSync(*this, request);
}

void qelHandler::qelSetAsync(const kivData& request) {
  SimLibrary::instance().setAsync(*this, request);
}
