#include "render/KV_3Ddevice.h"

#include "core/Log.h"
#include "render/GL.h"
#include "render/GLBinding.h"
#include "render/RenderStateCache.h"

KV_3Ddevice* renderDevice = nullptr;

namespace {

// Palette desktops (8 bits per pixel or fewer) cannot show the engine's output.
constexpr int32_t kMaxPaletteBits = 8;  // bits per pixel

}  // namespace

KV_3Ddevice::KV_3Ddevice(HDC dc) : hdc(dc) {
  if (!LoadGLLibraries()) {
    krv::log("Device: the OpenGL binding cannot be loaded");
    throw kBindingFailed;
  }
  colorBits = desktopColorBits();
  highColor = colorBits > kMaxPaletteBits ? 1 : 0;
  if (!setPixelFormat()) {
    krv::log("Device: no pixel format for %d-bit colour", colorBits);
    throw kPixelFormatFailed;
  }
  // As for every later context switch, failures here are not detected.
  hglrc = wglCreateContext(hdc);
  wglMakeCurrent(hdc, hglrc);
  BindGLExtensions();
  // The state cache describes this new context from now on. It believes face
  // culling is on from the start, and a new context has it off: make the
  // context agree, or the first request to enable culling would be skipped
  // as redundant.
  resetRenderStateCache();
  if (renderStateCache->cullFace())
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  glCullFace(renderStateCache->cullFaceMode());
}

bool KV_3Ddevice::setPixelFormat() {
  if (colorBits <= kMaxPaletteBits) return false;
  PIXELFORMATDESCRIPTOR pfd = {};
  static_assert(sizeof(pfd) == 40, "the descriptor's size field must read 40");
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<uint8_t>(colorBits);
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(hdc, &pfd);
  if (format == 0) return false;
  return SetPixelFormat(hdc, format, &pfd) != 0;
}

void KV_3Ddevice::release() {
  if (hglrc == nullptr) return;
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(hglrc);
  hglrc = nullptr;
}

void KV_3Ddevice::swapBuffers() { SwapBuffers(hdc); }
