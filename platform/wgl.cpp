// The WGL- and GDI-named functions over the backends' drawables: handle
// checks, the pixel format, the main context and its share group, and which
// thread has which context current. The backends (sdl_window.cpp,
// egl_headless.cpp) only do what their library does.

#include "platform/WglFunctions.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Errors.h"
#include "platform/PlatformDrawable.h"

namespace platform {
namespace {

// One lock over every drawable's bookkeeping. Context switches are rare (a
// few per loader thread), so one lock is plenty; swaps and lookups of entry
// points run outside it.
std::mutex& registryLock() {
  static std::mutex lock;
  return lock;
}

std::vector<PlatformDrawable*>& liveDrawables() {  // not owned
  static std::vector<PlatformDrawable*> drawables;
  return drawables;
}

// The calling thread's context as last made current here; checked against
// the registry before use, since its drawable may have gone meanwhile.
thread_local PlatformContext* threadContext = nullptr;  // not owned

bool isLive(HDC dc) {
  const auto& all = liveDrawables();
  return dc && std::find(all.begin(), all.end(), dc) != all.end();
}

bool isLive(HGLRC rc) {
  if (!rc) return false;
  for (PlatformDrawable* dc : liveDrawables()) {
    if (std::find(dc->contexts.begin(), dc->contexts.end(), rc) != dc->contexts.end()) return true;
  }
  return false;
}

// The calling thread's current context, or null. Needs the lock.
PlatformContext* currentContextLocked() {
  if (threadContext && (!isLive(threadContext) || threadContext->currentOn != std::this_thread::get_id())) {
    threadContext = nullptr;
  }
  return threadContext;
}

// Leaves the calling thread without its current context. Needs the lock.
void releaseLocked(PlatformContext* rc) {
  rc->drawable->releaseCurrent();
  rc->currentOn = std::thread::id();
  if (threadContext == rc) threadContext = nullptr;
}

// What a descriptor without a request stands for: the show's own format.
PIXELFORMATDESCRIPTOR showFormat() {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  return pfd;
}

// Reads the drawable's real format once. Needs the lock.
bool knowFormat(PlatformDrawable* dc) {
  if (!dc->formatKnown) dc->formatKnown = dc->queryFormat(dc->format);
  return dc->formatKnown;
}

// The colour bits a descriptor of the format states: red, green, blue and
// alpha together, as drivers report them on a 32-bit desktop.
int colorBitsOf(const FrameBufferFormat& f) { return f.redBits + f.greenBits + f.blueBits + f.alphaBits; }

// Whether the real format has at least what `pfd` asks. Drawing to a window
// and double buffering are asked of windows only: a pbuffer stands in for
// the window when the engine runs headless.
bool satisfies(const FrameBufferFormat& f, const PIXELFORMATDESCRIPTOR& pfd) {
  if (pfd.iPixelType != PFD_TYPE_RGBA) return false;
  if (colorBitsOf(f) < pfd.cColorBits) return false;
  if (f.alphaBits < pfd.cAlphaBits || f.depthBits < pfd.cDepthBits || f.stencilBits < pfd.cStencilBits) {
    return false;
  }
  if (f.isWindow && (pfd.dwFlags & PFD_DOUBLEBUFFER) && !f.doubleBuffer) return false;
  return true;
}

PIXELFORMATDESCRIPTOR describe(const FrameBufferFormat& f) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_SUPPORT_OPENGL;
  if (f.isWindow) pfd.dwFlags |= PFD_DRAW_TO_WINDOW;
  if (f.doubleBuffer) pfd.dwFlags |= PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<uint8_t>(colorBitsOf(f));
  pfd.cRedBits = static_cast<uint8_t>(f.redBits);
  pfd.cGreenBits = static_cast<uint8_t>(f.greenBits);
  pfd.cBlueBits = static_cast<uint8_t>(f.blueBits);
  pfd.cAlphaBits = static_cast<uint8_t>(f.alphaBits);
  pfd.cDepthBits = static_cast<uint8_t>(f.depthBits);
  pfd.cStencilBits = static_cast<uint8_t>(f.stencilBits);
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

constexpr int kOnlyFormat = 1;  // each drawable has one pixel format: its own frame buffer

}  // namespace

void deleteDrawableContexts(PlatformDrawable& drawable) {
  std::lock_guard<std::mutex> guard(registryLock());
  PlatformContext* current = currentContextLocked();
  for (PlatformContext* rc : drawable.contexts) {
    if (rc == current) {
      releaseLocked(rc);
    } else {
      // A drawable outliving a thread that still draws to it is a broken contract.
      KRV_ASSERT(rc->currentOn == std::thread::id());
    }
    drawable.deleteContext(rc->native);
    delete rc;
  }
  drawable.contexts.clear();
}

BOOL wglCopyContext(HGLRC, HGLRC, unsigned) { return 0; }

HGLRC wglCreateContext(HDC dc) {
  std::lock_guard<std::mutex> guard(registryLock());
  if (!isLive(dc) || dc->pixelFormat == 0) return nullptr;
  PlatformContext* main = dc->contexts.empty() ? nullptr : dc->contexts.front();
  // Sharing needs the main context free to be made current here for a moment
  // (SDL shares with the current context).
  if (main && main->currentOn != std::thread::id() && main->currentOn != std::this_thread::get_id()) {
    return nullptr;
  }
  NativeContext native = dc->createContext(main ? main->native : nullptr);
  if (!native) return nullptr;
  auto* rc = new PlatformContext{dc, native, main == nullptr, std::thread::id()};
  dc->contexts.push_back(rc);
  return rc;
}

HGLRC wglCreateLayerContext(HDC dc, int layer) {
  return layer == PFD_MAIN_PLANE ? wglCreateContext(dc) : nullptr;
}

BOOL wglDeleteContext(HGLRC rc) {
  std::lock_guard<std::mutex> guard(registryLock());
  if (!isLive(rc)) return 0;
  if (rc == currentContextLocked()) {
    releaseLocked(rc);
  } else if (rc->currentOn != std::thread::id()) {
    return 0;  // current on another thread
  }
  PlatformDrawable* dc = rc->drawable;
  dc->deleteContext(rc->native);
  dc->contexts.erase(std::find(dc->contexts.begin(), dc->contexts.end(), rc));
  // The oldest context left takes over as main: it is in the same share group.
  if (rc->isMain && !dc->contexts.empty()) dc->contexts.front()->isMain = true;
  delete rc;
  return 1;
}

HGLRC wglGetCurrentContext() {
  std::lock_guard<std::mutex> guard(registryLock());
  return currentContextLocked();
}

HDC wglGetCurrentDC() {
  std::lock_guard<std::mutex> guard(registryLock());
  PlatformContext* rc = currentContextLocked();
  return rc ? rc->drawable : nullptr;
}

PROC wglGetProcAddress(const char* name) {
  PlatformDrawable* dc = nullptr;
  {
    std::lock_guard<std::mutex> guard(registryLock());
    PlatformContext* rc = currentContextLocked();
    if (rc) dc = rc->drawable;
  }
  // The drawable stays alive while its context is current on this thread.
  return dc && name ? dc->procAddress(name) : nullptr;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
  std::lock_guard<std::mutex> guard(registryLock());
  PlatformContext* previous = currentContextLocked();
  if (!rc) {
    if (previous) releaseLocked(previous);
    return 1;
  }
  if (rc == previous && rc->drawable == dc) return 1;
  // As WGL does, a failure leaves the thread without a current context.
  bool usable = isLive(rc) && isLive(dc) && rc->drawable == dc && rc->currentOn == std::thread::id();
  if (previous && (!usable || previous->drawable != dc)) releaseLocked(previous);
  if (!usable) return 0;
  if (!dc->makeCurrent(rc->native, rc->isMain)) {
    if (previous && previous->currentOn != std::thread::id()) releaseLocked(previous);
    return 0;
  }
  if (previous) previous->currentOn = std::thread::id();
  rc->currentOn = std::this_thread::get_id();
  threadContext = rc;
  return 1;
}

BOOL wglShareLists(HGLRC main, HGLRC other) {
  std::lock_guard<std::mutex> guard(registryLock());
  // Every context of a drawable was created into the main context's group.
  return isLive(main) && isLive(other) && main->drawable == other->drawable;
}

BOOL wglUseFontBitmapsA(HDC, uint32_t, uint32_t, uint32_t) { return 0; }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  std::lock_guard<std::mutex> guard(registryLock());
  if (!isLive(dc) || !pfd || !knowFormat(dc)) return 0;
  return satisfies(dc->format, *pfd) ? kOnlyFormat : 0;
}

int DescribePixelFormat(HDC dc, int format, unsigned size, PIXELFORMATDESCRIPTOR* pfd) {
  std::lock_guard<std::mutex> guard(registryLock());
  if (!isLive(dc) || !knowFormat(dc)) return 0;
  if (pfd) {
    if (format != kOnlyFormat || size < sizeof *pfd) return 0;
    *pfd = describe(dc->format);
  }
  return kOnlyFormat;  // the number of formats
}

int GetPixelFormat(HDC dc) {
  std::lock_guard<std::mutex> guard(registryLock());
  return isLive(dc) ? dc->pixelFormat : 0;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  std::lock_guard<std::mutex> guard(registryLock());
  if (!isLive(dc) || format != kOnlyFormat || !knowFormat(dc)) return 0;
  if (!satisfies(dc->format, pfd ? *pfd : showFormat())) return 0;
  dc->pixelFormat = format;
  return 1;
}

BOOL SwapBuffers(HDC dc) {
  {
    std::lock_guard<std::mutex> guard(registryLock());
    PlatformContext* rc = currentContextLocked();
    if (!isLive(dc) || !rc || rc->drawable != dc) return 0;
  }
  // Safe outside the lock: a context current on this thread cannot be
  // deleted by another, and its drawable lives at least as long.
  return dc->swapBuffers();
}

}  // namespace platform

PlatformDrawable::PlatformDrawable() {
  std::lock_guard<std::mutex> guard(platform::registryLock());
  platform::liveDrawables().push_back(this);
}

PlatformDrawable::~PlatformDrawable() {
  // The backend has deleted the contexts (deleteDrawableContexts) already.
  KRV_ASSERT(contexts.empty());
  std::lock_guard<std::mutex> guard(platform::registryLock());
  auto& all = platform::liveDrawables();
  all.erase(std::find(all.begin(), all.end(), this));
}

void* platformGLSymbol(const char* name) {
  struct Entry {
    const char* name;
    void* address;
  };
  static const Entry kTable[] = {
      {"wglCopyContext", reinterpret_cast<void*>(&platform::wglCopyContext)},
      {"wglCreateContext", reinterpret_cast<void*>(&platform::wglCreateContext)},
      {"wglCreateLayerContext", reinterpret_cast<void*>(&platform::wglCreateLayerContext)},
      {"wglDeleteContext", reinterpret_cast<void*>(&platform::wglDeleteContext)},
      {"wglGetCurrentContext", reinterpret_cast<void*>(&platform::wglGetCurrentContext)},
      {"wglGetCurrentDC", reinterpret_cast<void*>(&platform::wglGetCurrentDC)},
      {"wglGetProcAddress", reinterpret_cast<void*>(&platform::wglGetProcAddress)},
      {"wglMakeCurrent", reinterpret_cast<void*>(&platform::wglMakeCurrent)},
      {"wglShareLists", reinterpret_cast<void*>(&platform::wglShareLists)},
      {"wglUseFontBitmapsA", reinterpret_cast<void*>(&platform::wglUseFontBitmapsA)},
      {"ChoosePixelFormat", reinterpret_cast<void*>(&platform::ChoosePixelFormat)},
      {"DescribePixelFormat", reinterpret_cast<void*>(&platform::DescribePixelFormat)},
      {"GetPixelFormat", reinterpret_cast<void*>(&platform::GetPixelFormat)},
      {"SetPixelFormat", reinterpret_cast<void*>(&platform::SetPixelFormat)},
      {"SwapBuffers", reinterpret_cast<void*>(&platform::SwapBuffers)},
  };
  if (!name) return nullptr;
  for (const Entry& entry : kTable) {
    if (std::strcmp(entry.name, name) == 0) return entry.address;
  }
  return nullptr;
}
