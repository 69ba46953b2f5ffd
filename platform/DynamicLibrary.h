#pragma once
// Loading shared libraries and finding their symbols at run time: the
// OpenGL binding opens "libGL.so.1" and "libGLU.so.1" this way.

#include <string>

namespace platform {

// An opaque library handle; null for none.
using LibraryHandle = void*;

// Loads the library by file name (searched the usual way) with every symbol
// resolved now; null when it cannot be loaded.
LibraryHandle loadLibrary(const char* name);
// The address of the exported symbol, or null.
void* librarySymbol(LibraryHandle library, const char* name);
// Drops one load of the library. The GL binding never does: its libraries
// live as long as the process.
void freeLibrary(LibraryHandle library);
// Why the last load or lookup on this thread failed (the loader's words).
std::string lastLibraryError();

}  // namespace platform
