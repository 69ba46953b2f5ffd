#pragma once
// The window-system half of OpenGL, under the names the render code binds:
// context creation, sharing and switching, extension lookup, pixel formats
// and buffer swaps. The platform layer implements them on SDL2 (a window) and
// on EGL (a headless pbuffer); the GL binding finds them by name through
// platformGLSymbol(), as the third library after libGL and libGLU.
//
// A device context (HDC) is one drawable: a window or a pbuffer. A rendering
// context (HGLRC) belongs to the drawable it was created on. Every context
// created on a drawable that already has a context shares textures and
// vertex data with that first context (the main one), since neither SDL nor
// EGL can share two contexts after both exist.

#include <cstdint>

struct PlatformDrawable;
struct PlatformContext;

using HDC = PlatformDrawable*;
using HGLRC = PlatformContext*;
using BOOL = int;
using PROC = void (*)();

struct PIXELFORMATDESCRIPTOR {
  uint16_t nSize;
  uint16_t nVersion;
  uint32_t dwFlags;
  uint8_t iPixelType;
  uint8_t cColorBits;
  uint8_t cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
  uint8_t cAlphaBits, cAlphaShift;
  uint8_t cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  uint8_t cDepthBits;
  uint8_t cStencilBits;
  uint8_t cAuxBuffers;
  uint8_t iLayerType;
  uint8_t bReserved;
  uint32_t dwLayerMask, dwVisibleMask, dwDamageMask;
};

inline constexpr uint32_t PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr uint8_t PFD_TYPE_RGBA = 0;
inline constexpr uint8_t PFD_MAIN_PLANE = 0;

// Function types of the entry points, as the GL binding's table holds them.
using PFN_wglCopyContext = BOOL (*)(HGLRC src, HGLRC dst, unsigned mask);
using PFN_wglCreateContext = HGLRC (*)(HDC dc);
using PFN_wglCreateLayerContext = HGLRC (*)(HDC dc, int layer);
using PFN_wglDeleteContext = BOOL (*)(HGLRC rc);
using PFN_wglGetCurrentContext = HGLRC (*)();
using PFN_wglGetCurrentDC = HDC (*)();
using PFN_wglGetProcAddress = PROC (*)(const char* name);
using PFN_wglMakeCurrent = BOOL (*)(HDC dc, HGLRC rc);
using PFN_wglShareLists = BOOL (*)(HGLRC main, HGLRC other);
using PFN_wglUseFontBitmapsA = BOOL (*)(HDC dc, uint32_t first, uint32_t count, uint32_t listBase);
using PFN_ChoosePixelFormat = int (*)(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
using PFN_DescribePixelFormat = int (*)(HDC dc, int format, unsigned size, PIXELFORMATDESCRIPTOR* pfd);
using PFN_GetPixelFormat = int (*)(HDC dc);
using PFN_SetPixelFormat = BOOL (*)(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
using PFN_SwapBuffers = BOOL (*)(HDC dc);

// The platform layer's "library" of the functions above: the address of the
// function with that exported name, or null. Never fails otherwise.
void* platformGLSymbol(const char* name);

// Bits per pixel of the desktop display mode (the screen device context's
// BITSPIXEL). Headless: 32.
int desktopColorBits();

// Test seam: makes desktopColorBits() answer `bits` (an 8-bit desktop, say);
// 0 gives the real answer back.
void overrideDesktopColorBits(int bits);
