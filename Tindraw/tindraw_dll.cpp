// The DLL's entry point: unloading the library gives back its own start of
// Windows Sockets, so that its starts and ends stay balanced in the host.
#include "jms_transport.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID processEnds) {
  // At process exit the system ends the sockets itself; only an unload gives the start back.
  if (reason == DLL_PROCESS_DETACH && processEnds == nullptr) jms_release_winsock();
  return TRUE;
}
