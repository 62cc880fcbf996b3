/*
 * ManThreadState holds a thread's identity in atomics and is shared by a ManThread object and its
 * thread. The thread records its identity at start and clears it at end. running() counts a state
 * made for starting as running until that clear. runLogged is the thread's outermost frame: it
 * logs what escapes the body and rethrows only cancellation.
 */
#include "ManThread.h"

#include <cxxabi.h>

#include <exception>

#include "ManCommon.h"
#include "ManLogLines.h"
#include "kivException.h"

namespace {

void logEscaped(const char* text) {
  // Logging can itself throw. This runs inside catch handlers at the top of a thread, where an
  // escaping exception would end the process.
  try {
    log(ETYP_ANY,
        CharString("ManThread - ") + (text != nullptr && *text != '\0' ? text : "unknown exception"), true);
  } catch (...) {
    // Nothing is left to report with; the thread still ends cleanly.
  }
}

}  // namespace

void ManThreadState::record(const thr_ident& ident) {
  m_Hdl = ident.hdl;
  m_Id = ident.id;
  // The starting flag drops only after the id is stored, so running() never reads false in
  // between.
  m_Starting = false;
}

void ManThreadState::clear() {
  m_Id = 0;
  m_Hdl = 0;
}

bool ManThreadState::running() const {
  return m_Starting || m_Id != 0;
}

void ManThreadState::runLogged(void (*body)(void*), void* context) {
  try {
    body(context);
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must go on
  } catch (const ManException& e) {
    logEscaped(e.mess());
  } catch (const kivException& e) {
    logEscaped(e.getMessage());
  } catch (const kivInternalError& e) {
    logEscaped(e.getMessage());
  } catch (int) {
    logEscaped(nullptr);
  } catch (const std::exception& e) {
    logEscaped(e.what());
  } catch (...) {
    logEscaped(nullptr);
  }
}
