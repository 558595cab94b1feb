// Load and unload of Zentrova.dll. Nothing is set up or torn down: every
// table is constant data, and no device, thread or buffer outlives a call.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
