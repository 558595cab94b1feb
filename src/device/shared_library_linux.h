// Platform libraries that only some calls need (the scanner stack, the window
// system) are loaded by name the first time they are needed, so that the
// library itself depends on neither: a process that only matches templates
// never loads them.
#pragma once

#include <initializer_list>

namespace zentrova {

// The first of names that the dynamic loader can open, or null. A library
// once opened stays loaded for the life of the process: object systems such
// as GLib's cannot be unloaded safely.
void* OpenSharedLibrary(std::initializer_list<const char*> names);

// The address of symbol in library, or null.
void* FindSymbol(void* library, const char* symbol);

// Sets function to symbol's address; false when library lacks it.
template <class Function>
bool Resolve(void* library, const char* symbol, Function*& function) {
  function = reinterpret_cast<Function*>(FindSymbol(library, symbol));
  return function != nullptr;
}

}  // namespace zentrova
