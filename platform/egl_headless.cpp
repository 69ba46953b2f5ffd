// The headless backend: an EGL pbuffer on Mesa's surfaceless platform.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "platform/PlatformDrawable.h"

namespace platform {
namespace {

// Keeps the driver modules that the first context loaded for the life of the
// process, as the GL libraries themselves are: reopening them for every
// surface costs time, and memory they keep after a display is terminated
// would otherwise point into code that is gone.
void keepDriverModulesLoaded() {
  // call_once runs the scan a single time, even when several threads create their first contexts
  // at once; later calls return at once.
  static std::once_flag once;
  std::call_once(once, [] {
    std::vector<std::string> drivers;
    // The callback returns 0 so that dl_iterate_phdr goes on through every loaded module instead
    // of stopping at the first.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
          // Any loaded module whose path contains "_dri.so" counts as a driver; modules without a
          // name are skipped.
          if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
            static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
          return 0;
        },
        &drivers);
    // RTLD_NOLOAD takes an extra reference only to a module already mapped, never loading a new
    // one, and RTLD_NODELETE keeps it mapped after its last dlclose; the returned handle is not
    // needed.
    for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

// True only when `name` is a whole space-separated token of `list`; a null list gives false.
bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t length = std::strlen(name);
  // Each occurrence is tested, restarting one character past the last hit: looking for "EGL_A" in
  // "EGL_AB EGL_A", the first hit fails the end check and the second matches.
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    bool starts = at == list || at[-1] == ' ';
    bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

// The one surfaceless display of the process, initialised while any
// headless surface is open and terminated after the last one closes.
class SurfacelessDisplay {
 public:
  // Every successful acquire must be paired with one release; the display is made and initialised
  // only by the first user.
  static EGLDisplay acquire(std::string& error) {
    std::lock_guard<std::mutex> guard(lock());
    // On failure `users` stays 0, so the next acquire tries the whole setup again.
    if (users() == 0) {
      // With EGL_NO_DISPLAY this returns the client extensions, which exist before any display
      // does.
      const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
      if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return EGL_NO_DISPLAY;
      }
      EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      EGLint major = 0, minor = 0;
      if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = "cannot initialise the EGL surfaceless display";
        return EGL_NO_DISPLAY;
      }
      handle() = display;
    }
    // Counted only on success, so a failed acquire needs no release.
    ++users();
    return handle();
  }

  static void release() {
    std::lock_guard<std::mutex> guard(lock());
    // The last release terminates the display; a later acquire starts over with a new one.
    if (--users() == 0) {
      eglTerminate(handle());
      handle() = EGL_NO_DISPLAY;
    }
  }

 private:
  // Function-local statics are initialised on first use, and that initialisation is thread-safe,
  // so the lock exists before any caller takes it.
  static std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
  }
  static int& users() {
    static int count = 0;
    return count;
  }
  static EGLDisplay& handle() {
    static EGLDisplay display = EGL_NO_DISPLAY;
    return display;
  }
};

// The configuration with exactly the show's buffers that can make pbuffers
// and desktop OpenGL contexts. eglChooseConfig sorts deeper colour first, so
// the exact one is picked from its list.
bool chooseConfig(EGLDisplay display, EGLConfig& chosen) {
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                           EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
  EGLint count = 0;
  // The first call only counts the matches; none at all means no configuration.
  if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0) return false;
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  if (!eglChooseConfig(display, wanted, configs.data(), count, &count)) return false;
  // eglChooseConfig treats the sizes as minimums, so each candidate is checked again for exact
  // equality.
  const EGLint exact[][2] = {{EGL_RED_SIZE, 8},   {EGL_GREEN_SIZE, 8}, {EGL_BLUE_SIZE, 8},
                             {EGL_ALPHA_SIZE, 8}, {EGL_DEPTH_SIZE, 24}, {EGL_STENCIL_SIZE, 8}};
  for (EGLint i = 0; i < count; ++i) {
    bool matches = true;
    for (const auto& attribute : exact) {
      EGLint value = 0;
      // A failed attribute query counts as a mismatch.
      if (!eglGetConfigAttrib(display, configs[i], attribute[0], &value) || value != attribute[1]) matches = false;
    }
    if (matches) {
      chosen = configs[i];
      return true;
    }
  }
  return false;
}

class EglDrawable final : public PlatformDrawable {
 public:
  EglDrawable(EGLDisplay display, EGLConfig config, EGLSurface surface, bool surfaceless)
      : display_(display), config_(config), surface_(surface), surfaceless_(surfaceless) {}

  // The contexts go first, then the surface, and the display reference last, since that release
  // may terminate the display both belong to.
  ~EglDrawable() override {
    deleteDrawableContexts(*this);
    eglDestroySurface(display_, surface_);
    SurfacelessDisplay::release();
  }

  // Any failed query returns false, leaving the fields already read filled in.
  bool queryFormat(FrameBufferFormat& format) override {
    struct Field {
      EGLint attribute;
      int* value;
    };
    const Field fields[] = {{EGL_RED_SIZE, &format.redBits},     {EGL_GREEN_SIZE, &format.greenBits},
                            {EGL_BLUE_SIZE, &format.blueBits},   {EGL_ALPHA_SIZE, &format.alphaBits},
                            {EGL_DEPTH_SIZE, &format.depthBits}, {EGL_STENCIL_SIZE, &format.stencilBits}};
    for (const Field& field : fields) {
      EGLint value = 0;
      if (!eglGetConfigAttrib(display_, config_, field.attribute, &value)) return false;
      *field.value = value;
    }
    format.doubleBuffer = false;  // a pbuffer has one (back) buffer
    format.isWindow = false;
    return true;
  }

  // The bound API is per thread, so it is set again before every creation; a null `shareWith`
  // creates an unshared context.
  NativeContext createContext(NativeContext shareWith) override {
    eglBindAPI(EGL_OPENGL_API);
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext share = shareWith ? static_cast<EGLContext>(shareWith) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display_, config_, share, compatibility);
    // The profile attribute needs EGL 1.5 or EGL_KHR_create_context; without
    // them a plain desktop context is a compatibility one anyway.
    if (context == EGL_NO_CONTEXT) context = eglCreateContext(display_, config_, share, nullptr);
    if (context == EGL_NO_CONTEXT) return nullptr;
    // Done after a context exists, because the driver modules are loaded by then.
    keepDriverModulesLoaded();
    return context;
  }

  void deleteContext(NativeContext context) override {
    eglDestroyContext(display_, static_cast<EGLContext>(context));
  }

  bool makeCurrent(NativeContext context, bool isMain) override {
    // The bound API is per thread; a loader thread starts with OpenGL ES.
    eglBindAPI(EGL_OPENGL_API);
    // The main context always binds the pbuffer; other contexts bind it too unless the display
    // supports contexts current with no surface, in which case they are made current without one.
    EGLSurface surface = isMain || !surfaceless_ ? surface_ : EGL_NO_SURFACE;
    return eglMakeCurrent(display_, surface, surface, static_cast<EGLContext>(context)) == EGL_TRUE;
  }

  bool releaseCurrent() override {
    // eglMakeCurrent with no context releases the current context of the thread's bound API, so
    // OpenGL is bound first to release the GL context.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
  }

  // EGL defines a swap on a pbuffer as having no effect; the result is reported all the same.
  bool swapBuffers() override { return eglSwapBuffers(display_, surface_) == EGL_TRUE; }

  PROC procAddress(const char* name) override { return reinterpret_cast<PROC>(eglGetProcAddress(name)); }

 private:
  EGLDisplay display_;
  EGLConfig config_;
  EGLSurface surface_;  // owned
  bool surfaceless_;    // contexts can be current without a surface
};

}  // namespace

std::unique_ptr<HeadlessSurface> HeadlessSurface::open(int width, int height, std::string* error) {
  std::string reason;
  // A null message means the reason filled in by SurfacelessDisplay::acquire.
  auto fail = [&](const char* message) -> std::unique_ptr<HeadlessSurface> {
    if (error) *error = message ? message : reason;
    return nullptr;
  };
  // Checked before the display is acquired, so this failure has nothing to release.
  if (width <= 0 || height <= 0) return fail("the pbuffer size must be positive");
  EGLDisplay display = SurfacelessDisplay::acquire(reason);
  if (display == EGL_NO_DISPLAY) return fail(nullptr);
  const char* failure = nullptr;
  EGLConfig config = nullptr;
  EGLSurface surface = EGL_NO_SURFACE;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    failure = "EGL offers no desktop OpenGL (eglBindAPI(EGL_OPENGL_API) failed)";
  } else if (!chooseConfig(display, config)) {
    failure = "no EGL configuration with RGBA8, 24-bit depth, 8-bit stencil, pbuffer and OpenGL";
  } else {
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
    if (surface == EGL_NO_SURFACE) failure = "cannot create the EGL pbuffer";
  }
  // Every failure past a successful acquire gives its display reference back; no surface exists in
  // those cases.
  if (failure) {
    SurfacelessDisplay::release();
    return fail(failure);
  }
  // The display's own extension list, not the client list read in acquire.
  bool surfaceless = hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
  auto drawable = std::make_unique<EglDrawable>(display, config, surface, surfaceless);
  // The drawable now owns the surface and the display reference and releases both in its
  // destructor.
  return std::unique_ptr<HeadlessSurface>(new HeadlessSurface(std::move(drawable), width, height));
}

HeadlessSurface::HeadlessSurface(std::unique_ptr<PlatformDrawable> drawable, int width, int height)
    : drawable_(std::move(drawable)), width_(width), height_(height) {}

HeadlessSurface::~HeadlessSurface() = default;

}  // namespace platform
