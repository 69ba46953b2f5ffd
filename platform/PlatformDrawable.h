#pragma once
// Internal to platform/: what the WGL-named functions (wgl.cpp) need from a
// backend's drawable. A backend (sdl_window.cpp, egl_headless.cpp) derives
// from PlatformDrawable; wgl.cpp keeps the contexts, the sharing rule, the
// pixel format and which thread has which context current. No SDL or EGL
// types appear here.

#include "platform/WinGL.h"

#include <thread>
#include <vector>

namespace platform {

// The real attributes of a drawable's frame buffer.
struct FrameBufferFormat {
  int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
  int depthBits = 0;
  int stencilBits = 0;
  bool doubleBuffer = false;
  bool isWindow = false;  // a window (front and back buffer) or an off-screen pbuffer
};

// A backend's own context object (SDL_GLContext, EGLContext), opaque here.
using NativeContext = void*;

}  // namespace platform

struct PlatformContext {
  PlatformDrawable* drawable;    // not owned: the drawable it was created on
  platform::NativeContext native;  // owned: deleted through the drawable
  bool isMain;                   // the first context of its drawable
  std::thread::id currentOn;     // the thread that has it current; default id when none
};

struct PlatformDrawable {
  PlatformDrawable();
  // Deletes the contexts still alive on the drawable. None of them may be
  // current on another thread; one current on the calling thread is released.
  virtual ~PlatformDrawable();
  PlatformDrawable(const PlatformDrawable&) = delete;
  PlatformDrawable& operator=(const PlatformDrawable&) = delete;

  // The real frame buffer attributes; false when they cannot be read.
  virtual bool queryFormat(platform::FrameBufferFormat& format) = 0;
  // A new context sharing objects with `shareWith` (null: no sharing). The
  // calling thread's current context is the same before and after; wgl.cpp
  // guarantees that `shareWith` is not current on another thread.
  virtual platform::NativeContext createContext(platform::NativeContext shareWith) = 0;
  // Deletes a context that is current on no thread.
  virtual void deleteContext(platform::NativeContext context) = 0;
  // Makes `context` current on the calling thread, bound to this drawable;
  // `isMain` tells the main context from the others (see egl_headless.cpp).
  virtual bool makeCurrent(platform::NativeContext context, bool isMain) = 0;
  // Leaves the calling thread without a current context of this backend.
  virtual bool releaseCurrent() = 0;
  // Presents the back buffer; the drawable's context is current on the caller.
  virtual bool swapBuffers() = 0;
  // An OpenGL entry point by name, through the backend's loader.
  virtual PROC procAddress(const char* name) = 0;

  // Kept by wgl.cpp, under its lock.
  int pixelFormat = 0;                     // 0 until SetPixelFormat succeeded
  bool formatKnown = false;                // `format` has been read
  platform::FrameBufferFormat format;      // the real attributes, once read
  std::vector<PlatformContext*> contexts;  // owned; in creation order, the first is the main one
};

namespace platform {
// Called by a backend's destructor before it frees its native objects:
// deletes the contexts still alive on the drawable (PlatformDrawable's own
// destructor would be too late, the derived part being gone by then).
void deleteDrawableContexts(PlatformDrawable& drawable);
}  // namespace platform
