#pragma once
// Run-time binding of the GL entry-point table (render/GL.h), in two stages:
//
// - LoadGLLibraries, before any rendering context exists: loads libGL, libGLU
//   and the platform layer's window-system table, and resolves every entry
//   point by its exported name.
// - BindGLExtensions, right after the device made its context current: reads
//   the driver strings, sets each group's flag from the extension string,
//   resolves what is still missing through wglGetProcAddress and applies the
//   Radeon driver rule.
//
// Where a lookup goes is injectable (GLSymbolSource), so the stages can be
// exercised against fake libraries; resetGLBinding() returns the table, the
// flags and the library handles to their start state.

#include <cstdint>
#include <span>
#include <string>

#include "render/GL.h"

// Where the binding loads libraries and finds their exported functions.
class GLSymbolSource {
 public:
  virtual ~GLSymbolSource() = default;
  // A handle for the library with that name, or null when it cannot be loaded.
  virtual void* loadLibrary(const char* name) = 0;
  // The address of the exported function `name` in `library`, or null.
  virtual void* findSymbol(void* library, const char* name) = 0;
};

inline constexpr int kGLLibraryCount = 3;
// The name under which the platform layer's table of WGL- and GDI-named
// functions is "loaded" as the third library.
inline constexpr const char* kPlatformGLLibraryName = "platform-wgl";
// The libraries, in lookup order: OpenGL, GLU, the window-system functions.
inline constexpr const char* kGLLibraryNames[kGLLibraryCount] = {"libGL.so.1", "libGLU.so.1",
                                                                  kPlatformGLLibraryName};

// Stage 1. True when the libraries are loaded and every entry point of the
// "_GL" and "_GLU" groups was resolved. Once it has succeeded, later calls
// return true without loading or resolving anything.
bool LoadGLLibraries();

// Stage 2. Needs a current rendering context.
void BindGLExtensions();

// Whether the driver advertises `probeName`. "_GL", "_GLU" and "GL_Swap" are
// always supported. A name matches an extension when it ends where the
// extension name ends, so "NV_fence" is found in "GL_NV_fence".
bool IsGLExtensionSupported(const char* probeName);

// Looks `name` up in the three libraries in order and, when none has it, the
// group's flag is still set and `useWglGetProcAddress` is on, through the
// wglGetProcAddress slot. A null result clears the flag; a found one never
// sets it.
void* resolveGLEntryPoint(const char* name, int32_t& flag, bool useWglGetProcAddress);

// Resolves one entry point into its slot unless the slot is already set.
template <class Fn>
void BindGLEntryPoint(Fn& slot, const char* name, int32_t& flag, bool useWglGetProcAddress) {
  if (slot != nullptr) return;
  slot = reinterpret_cast<Fn>(resolveGLEntryPoint(name, flag, useWglGetProcAddress));
}

// The driver strings read by stage 2, and the numbers of its version string.
struct GLDriverInfo {
  std::string vendor;
  std::string renderer;
  std::string version;
  int major = 0;
  int minor = 0;
  int release = 0;  // the third number of "major.minor.release", 0 when absent
};
const GLDriverInfo& glDriverInfo();

// One availability flag and its probe name, in probe order.
struct GLGroupInfo {
  const char* probeName;  // not owned: static text
  const char* flagName;   // not owned: static text, "has_ARB_multitexture"
  int32_t* flag;          // not owned: the global flag
};
std::span<const GLGroupInfo> glGroups();

// One entry point of the table, in table order.
struct GLEntryPointInfo {
  const char* name;       // not owned: static text, the exported name
  const char* probeName;  // not owned: static text, its group's probe name
  int32_t* flag;          // not owned: its group's flag
};
std::span<const GLEntryPointInfo> glEntryPoints();

// The system libraries and the platform table, where lookups go by default
// (a test's source can forward to it).
GLSymbolSource& systemGLSymbolSource();

// Replaces where lookups go; null restores the system libraries and the
// platform table. Not owned.
void setGLSymbolSource(GLSymbolSource* source);

// The handle of library `index` (0..2, in kGLLibraryNames order), or null.
void* glLibraryHandle(int index);

// Back to the start state: all slots null, all flags 1, no library handles,
// no driver strings. The libraries are not unloaded. For tests.
void resetGLBinding();
