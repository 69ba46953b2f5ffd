/*
 * Thin wrappers over dlopen, dlsym and dlclose; each failed load or lookup keeps dlerror's text in
 * a per-thread string that lastLibraryError returns.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {
namespace {

thread_local std::string lastError;

void noteError() {
  const char* message = dlerror();
  lastError = message ? message : "";
}

}  // namespace

LibraryHandle loadLibrary(const char* name) {
  if (!name) return nullptr;
  // RTLD_NOW makes unresolved symbols fail the load itself; RTLD_LOCAL hides this library's
  // symbols from later loads.
  LibraryHandle library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) noteError();
  return library;
}

void* librarySymbol(LibraryHandle library, const char* name) {
  if (!library || !name) return nullptr;
  dlerror();  // a symbol may be null legitimately; only dlerror tells
  void* address = dlsym(library, name);
  if (!address) noteError();
  return address;
}

void freeLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

std::string lastLibraryError() { return lastError; }

}  // namespace platform
