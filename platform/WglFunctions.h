#pragma once
// The WGL- and GDI-named functions of WinGL.h, callable directly. The engine
// reaches them by name through platformGLSymbol(); tests and tools may call
// them here. The render code's GL header defines macros with these names, so
// this header is not to be included in the same file as that one.
//
// Rules kept by every backend:
// - A drawable has one pixel format (index 1): its real frame buffer.
//   ChoosePixelFormat answers 1 when that buffer has at least what the
//   descriptor asks; SetPixelFormat checks the same again and fails
//   otherwise. A context can be made only after the format is set.
// - The first context of a drawable is its main context; every later one is
//   created sharing textures and buffers with it. wglShareLists(main, other)
//   is then TRUE when both are in one share group and FALSE otherwise (two
//   existing contexts cannot be joined afterwards).
// - A context is current on at most one thread; wglMakeCurrent of a context
//   current on another thread fails. Each thread may have its own context
//   current on the same drawable (the background loader does).
// - Handles are checked: an unknown or deleted HDC or HGLRC makes a function
//   fail (FALSE, 0 or null) instead of crashing.

#include "platform/WinGL.h"

namespace platform {

BOOL wglCopyContext(HGLRC src, HGLRC dst, unsigned mask);  // always FALSE: not supported
HGLRC wglCreateContext(HDC dc);
HGLRC wglCreateLayerContext(HDC dc, int layer);  // layer 0 only (the main plane)
BOOL wglDeleteContext(HGLRC rc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
PROC wglGetProcAddress(const char* name);  // null without a current context
BOOL wglMakeCurrent(HDC dc, HGLRC rc);     // rc null: no current context
BOOL wglShareLists(HGLRC main, HGLRC other);
BOOL wglUseFontBitmapsA(HDC dc, uint32_t first, uint32_t count, uint32_t listBase);  // always FALSE
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
int DescribePixelFormat(HDC dc, int format, unsigned size, PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC dc);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SwapBuffers(HDC dc);

}  // namespace platform
