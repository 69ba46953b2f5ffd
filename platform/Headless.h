#pragma once
// An off-screen drawable for OpenGL without any display: Mesa's EGL
// surfaceless platform, desktop OpenGL with the compatibility profile, and a
// pbuffer with 8-bit red, green, blue and alpha, a 24-bit depth buffer and an
// 8-bit stencil buffer. Its HDC works with every function of WinGL.h, so the
// engine draws to it exactly as to the show's window; SwapBuffers has
// nothing to present and leaves the picture in place for glReadPixels.
//
// Contexts made on it: the main (first) one draws to the pbuffer; the others
// share its objects and are made current without a surface (the background
// loader only creates textures and buffers), so they never hold the pbuffer
// that the main context draws to.

#include <memory>
#include <string>

#include "platform/WinGL.h"

namespace platform {

class HeadlessSurface {
 public:
  static constexpr int kDefaultWidth = 800;   // pixels
  static constexpr int kDefaultHeight = 600;  // pixels

  // Null when EGL, its surfaceless platform, desktop OpenGL or a matching
  // configuration is missing; the reason goes to `error` when given.
  static std::unique_ptr<HeadlessSurface> open(int width = kDefaultWidth, int height = kDefaultHeight,
                                               std::string* error = nullptr);
  // Deletes the contexts still made on it; none may be current on another thread.
  ~HeadlessSurface();
  HeadlessSurface(const HeadlessSurface&) = delete;
  HeadlessSurface& operator=(const HeadlessSurface&) = delete;

  HDC deviceContext() const { return drawable_.get(); }
  int width() const { return width_; }    // pixels
  int height() const { return height_; }  // pixels

 private:
  HeadlessSurface(std::unique_ptr<PlatformDrawable> drawable, int width, int height);

  std::unique_ptr<PlatformDrawable> drawable_;  // owned
  int width_;
  int height_;
};

}  // namespace platform
