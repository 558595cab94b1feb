// Load and unload of Zentrova.dll. Nothing is set up or torn down: every
// table is constant data, and no device, thread or buffer outlives a call
// (a search object's threads live until the application destroys it).
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
