/*
 * HeadlessGL opens a headless surface, sets a double-buffered RGBA pixel format with 32 colour, 24
 * depth and 8 stencil bits, and makes a new context current. At the first failing step it stores
 * the reason in error_ and stops, leaving context_ empty. The destructor unbinds that context
 * before deleting it. proc finds GL functions in libGL.so.1 first and falls back to
 * wglGetProcAddress, and readPixel uses it to fetch one pixel as four bytes.
 */
#include "tests/support/HeadlessGL.h"

#include "platform/DynamicLibrary.h"
#include "platform/Headless.h"
#include "platform/WglFunctions.h"

namespace {

constexpr unsigned kGlRgba = 0x1908;          // GL_RGBA
constexpr unsigned kGlUnsignedByte = 0x1401;  // GL_UNSIGNED_BYTE

using ReadPixels = void (*)(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgba& pixel) {
  return out << "Rgba{" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", " << int(pixel.a)
             << "}";
}

HeadlessGL::HeadlessGL(int width, int height) {
  surface_ = platform::HeadlessSurface::open(width, height, &error_);
  if (!surface_) return;
  HDC dc = surface_->deviceContext();
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  int format = platform::ChoosePixelFormat(dc, &pfd);
  if (format == 0 || !platform::SetPixelFormat(dc, format, &pfd)) {
    error_ = "the pbuffer's pixel format cannot be set";
    return;
  }
  HGLRC context = platform::wglCreateContext(dc);
  if (!context || !platform::wglMakeCurrent(dc, context)) {
    // A context that cannot be made current is deleted here, because context_ never takes it and
    // the destructor would not.
    if (context) platform::wglDeleteContext(context);
    error_ = "cannot make a headless context current";
    return;
  }
  context_ = context;
}

HeadlessGL::~HeadlessGL() {
  if (context_) {
    platform::wglMakeCurrent(nullptr, nullptr);
    platform::wglDeleteContext(context_);
  }
}

HDC HeadlessGL::dc() const { return surface_ ? surface_->deviceContext() : nullptr; }

void* HeadlessGL::proc(const char* name) {
  static platform::LibraryHandle libGL = platform::loadLibrary("libGL.so.1");  // kept for the process
  if (void* address = platform::librarySymbol(libGL, name)) return address;
  return reinterpret_cast<void*>(platform::wglGetProcAddress(name));
}

Rgba HeadlessGL::readPixel(int x, int y) {
  static auto readPixels = reinterpret_cast<ReadPixels>(proc("glReadPixels"));
  // Zeroed so that, without glReadPixels, the result is all zeros.
  uint8_t pixel[4] = {0, 0, 0, 0};
  if (readPixels) readPixels(x, y, 1, 1, kGlRgba, kGlUnsignedByte, pixel);
  return Rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
}
