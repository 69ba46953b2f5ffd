#pragma once
// A headless OpenGL context for tests: an EGL pbuffer (800x600 unless told
// otherwise) with its pixel format set and a context current on the calling
// thread, all through the platform's WGL-named functions, as the engine's
// device does it. Pixels are read back with glReadPixels.
//
//   class MyTest : public HeadlessGLTest {};   // fails without headless GL
//   TEST_F(MyTest, Clears) { ...; EXPECT_EQ(HeadlessGL::readPixel(0, 0), (Rgba{255, 0, 0, 255})); }

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "platform/WinGL.h"
#include "tests/support/CannotRun.h"

namespace platform {
class HeadlessSurface;
}

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& pixel);

class HeadlessGL {
 public:
  explicit HeadlessGL(int width = 800, int height = 600);
  // Leaves no context current, deletes the context and closes the pbuffer.
  ~HeadlessGL();
  HeadlessGL(const HeadlessGL&) = delete;
  HeadlessGL& operator=(const HeadlessGL&) = delete;

  bool ok() const { return context_ != nullptr; }
  // Why it is not ok.
  const std::string& error() const { return error_; }
  HDC dc() const;
  HGLRC context() const { return context_; }

  // An OpenGL entry point: from libGL.so.1 first, as the engine's binding
  // looks core functions up, then through wglGetProcAddress.
  static void* proc(const char* name);
  // The pixel at (x, y), counted from the bottom left, of what the current
  // context draws to.
  static Rgba readPixel(int x, int y);

 private:
  std::unique_ptr<platform::HeadlessSurface> surface_;  // owned
  HGLRC context_ = nullptr;                             // owned
  std::string error_;
};

// A fixture with a current headless context in `gl`; fails the test when
// headless OpenGL cannot be had.
class HeadlessGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl = std::make_unique<HeadlessGL>();
    if (!gl->ok()) KRV_CANNOT_RUN("no headless OpenGL: " + gl->error());
  }
  void TearDown() override { gl.reset(); }

  std::unique_ptr<HeadlessGL> gl;
};
