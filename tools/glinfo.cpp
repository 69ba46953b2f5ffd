// glinfo: opens the render device the way the show does (on a window when a
// display is there, on a headless surface otherwise), runs both binding
// stages and prints what the driver offers: vendor, renderer, version, every
// availability flag, and whether the show could start.
//
// Usage: glinfo [-v] [--headless] [--version] [--help]
//
// Exit status: 0 when the show could start, 1 when no device could be made,
// 2 when the device works but a required extension is missing.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/Log.h"
#include "platform/Headless.h"
#include "platform/Version.h"
#include "platform/Window.h"
#include "render/GL.h"
#include "render/GLBinding.h"
#include "render/KV_3Ddevice.h"

namespace {

constexpr const char* kUsage =
    "usage: glinfo [-v] [--headless]\n"
    "\n"
    "Opens an OpenGL device as the show does (a window when a display is there,\n"
    "headless EGL otherwise), binds every entry point and prints the vendor,\n"
    "renderer, version, every availability flag and whether the show could start.\n"
    "\n"
    "Options:\n"
    "  -v          the engine's log on standard error\n"
    "  --headless  no window, even when a display is there\n"
    "  --version   the version\n"
    "  --help      this text\n"
    "\n"
    "Exit status: 0 when the show could start, 1 when no device could be made,\n"
    "2 when the device works but a required extension is missing.\n";

constexpr int kWindowWidth = 320;   // pixels
constexpr int kWindowHeight = 240;  // pixels

// Whichever drawable the device is made on; only one of the two is open.
struct Drawable {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::HeadlessSurface> headless;

  HDC deviceContext() const {
    return window ? window->deviceContext() : headless->deviceContext();
  }
  const char* kind() const { return window ? "window" : "headless EGL"; }
};

bool openDrawable(Drawable& drawable, bool allowWindow) {
  const char* display = std::getenv("DISPLAY");
  if (allowWindow && display != nullptr && display[0] != '\0') {
    std::string error;
    drawable.window = platform::Window::openWindowed("glinfo", kWindowWidth, kWindowHeight, {}, &error);
    if (drawable.window) return true;
    std::fprintf(stderr, "glinfo: no window on display %s (%s); using headless EGL\n", display,
                 error.c_str());
  }
  std::string error;
  drawable.headless = platform::HeadlessSurface::open(kWindowWidth, kWindowHeight, &error);
  if (drawable.headless) return true;
  std::fprintf(stderr, "glinfo: no headless OpenGL either (%s)\n", error.c_str());
  return false;
}

void printReport(const Drawable& drawable) {
  const GLDriverInfo& info = glDriverInfo();
  std::printf("device   = %s\n", drawable.kind());
  std::printf("vendor   = %s\n", info.vendor.c_str());
  std::printf("renderer = %s\n", info.renderer.c_str());
  std::printf("version  = %s\n", info.version.c_str());
  std::printf("\n");
  for (const GLGroupInfo& group : glGroups()) {
    std::printf("%s = %d\n", group.flagName, *group.flag != 0 ? 1 : 0);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool allowWindow = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-v") == 0) {
      krv::setLogger(std::make_unique<krv::PrintLogger>(stderr));
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      allowWindow = false;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("glinfo %s\n", platform::versionNumber());
      return 0;
    } else {
      std::fprintf(stderr, "glinfo: unknown option '%s'\n\n%s", argv[i], kUsage);
      return 1;
    }
  }

  Drawable drawable;
  if (!openDrawable(drawable, allowWindow)) return 1;

  std::unique_ptr<KV_3Ddevice> device;
  try {
    device = std::make_unique<KV_3Ddevice>(drawable.deviceContext());
  } catch (KV_3Ddevice::EError error) {
    std::printf("device   = %s\n", drawable.kind());
    std::printf("The OpenGL device cannot be created (EError %d: %s).\n", int(error),
                error == KV_3Ddevice::kBindingFailed ? "the OpenGL libraries cannot be loaded"
                                                     : "no pixel format with 24-bit depth and 8-bit stencil");
    return 1;
  }

  printReport(drawable);
  const bool canStart = has_ARB_multitexture != 0;
  if (canStart) {
    std::printf("The show can start: GL_ARB_multitexture is present.\n");
  } else {
    std::printf("The show cannot start: GL_ARB_multitexture is missing.\n");
  }

  device->release();
  return canStart ? 0 : 2;
}
