#include "device/shared_library_linux.h"

#include <dlfcn.h>

namespace zentrova {

void* OpenSharedLibrary(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // Local binding keeps the library's symbols out of the application's
    // namespace; every function is looked up through the handle.
    if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
  }
  return nullptr;
}

void* FindSymbol(void* library, const char* symbol) {
  return library == nullptr ? nullptr : dlsym(library, symbol);
}

}  // namespace zentrova
