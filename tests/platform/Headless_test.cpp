// Headless EGL through the WGL-named functions: pixel formats, contexts,
// sharing with a loader context on another thread, and GL functions from
// libGL.so.1 drawing into the EGL context.

#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/DynamicLibrary.h"
#include "platform/Event.h"
#include "platform/WglFunctions.h"
#include "tests/platform/GLTestFunctions.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessGL.h"

namespace {

using namespace platform;

// Builds the descriptor the engine asks for: double-buffered RGBA with 8 alpha, 24 depth and 8
// stencil bits. Tests change one field of it at a time to probe what the surface refuses.
PIXELFORMATDESCRIPTOR showDescriptor(uint8_t colorBits = 32) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = colorBits;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// An open pbuffer without a context; skips when headless GL is missing.
class HeadlessSurfaceTest : public ::testing::Test {
 protected:
  // Opens a 64x32 surface for each test and passes open's reason to KRV_CANNOT_RUN when it fails.
  // dc is the device context that the pixel-format and context calls take.
  void SetUp() override {
    std::string error;
    surface = HeadlessSurface::open(64, 32, &error);
    if (!surface) KRV_CANNOT_RUN("no headless OpenGL: " + error);
    dc = surface->deviceContext();
  }
  std::unique_ptr<HeadlessSurface> surface;
  HDC dc = nullptr;
};

// The default constants must give the engine's 800x600 render size. A surface must always hand out
// a device context.
TEST(HeadlessSurfaceOpen, DefaultsToTheRenderSize) {
  std::string error;
  auto surface = HeadlessSurface::open(HeadlessSurface::kDefaultWidth, HeadlessSurface::kDefaultHeight, &error);
  if (!surface) KRV_CANNOT_RUN("no headless OpenGL: " + error);
  EXPECT_EQ(surface->width(), 800);
  EXPECT_EQ(surface->height(), 600);
  EXPECT_NE(surface->deviceContext(), nullptr);
}

// A zero width must be refused with a reason written into error.
TEST(HeadlessSurfaceOpen, RefusesAnEmptySize) {
  std::string error;
  EXPECT_EQ(HeadlessSurface::open(0, 600, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

// The surface offers exactly one format, index 1. DescribePixelFormat returns the format count on
// success. It returns 0 for an index past that count or for a buffer smaller than the descriptor,
// and with a null buffer it only reports the count.
TEST_F(HeadlessSurfaceTest, DescribesRgba8Depth24Stencil8) {
  PIXELFORMATDESCRIPTOR pfd{};
  EXPECT_EQ(DescribePixelFormat(dc, 1, sizeof pfd, &pfd), 1);
  EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
  EXPECT_EQ(pfd.cRedBits, 8);
  EXPECT_EQ(pfd.cGreenBits, 8);
  EXPECT_EQ(pfd.cBlueBits, 8);
  EXPECT_EQ(pfd.cAlphaBits, 8);
  EXPECT_EQ(pfd.cColorBits, 32);
  EXPECT_EQ(pfd.cDepthBits, 24);
  EXPECT_EQ(pfd.cStencilBits, 8);
  EXPECT_TRUE(pfd.dwFlags & PFD_SUPPORT_OPENGL);
  EXPECT_EQ(DescribePixelFormat(dc, 2, sizeof pfd, &pfd), 0);   // only one format
  EXPECT_EQ(DescribePixelFormat(dc, 1, 8, &pfd), 0);            // too small
  EXPECT_EQ(DescribePixelFormat(dc, 0, 0, nullptr), 1);         // just the count
}

// A new surface has no format (0) until SetPixelFormat is called. ChoosePixelFormat must match the
// engine's descriptor to format 1.
TEST_F(HeadlessSurfaceTest, ChoosesAndSetsTheShowsFormat) {
  PIXELFORMATDESCRIPTOR pfd = showDescriptor();
  EXPECT_EQ(GetPixelFormat(dc), 0);
  int format = ChoosePixelFormat(dc, &pfd);
  ASSERT_EQ(format, 1);
  EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
  EXPECT_EQ(GetPixelFormat(dc), 1);
}

// Each request beyond the single format is refused: 16 stencil bits, 32 depth bits, 16 alpha bits,
// colour index, and format 2. A null descriptor gives 0 as well. After all these refusals the
// surface still has no format.
TEST_F(HeadlessSurfaceTest, RefusesFormatsItDoesNotHave) {
  PIXELFORMATDESCRIPTOR pfd = showDescriptor();
  pfd.cStencilBits = 16;
  EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 0);
  EXPECT_FALSE(SetPixelFormat(dc, 1, &pfd));
  pfd = showDescriptor();
  pfd.cDepthBits = 32;
  EXPECT_FALSE(SetPixelFormat(dc, 1, &pfd));
  pfd = showDescriptor();
  pfd.cAlphaBits = 16;
  EXPECT_FALSE(SetPixelFormat(dc, 1, &pfd));
  pfd = showDescriptor();
  pfd.iPixelType = 1;  // colour index
  EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 0);
  pfd = showDescriptor();
  EXPECT_FALSE(SetPixelFormat(dc, 2, &pfd));
  EXPECT_EQ(GetPixelFormat(dc), 0);
  EXPECT_EQ(ChoosePixelFormat(dc, nullptr), 0);
}

// wglCreateContext needs SetPixelFormat to have been called on the drawable first; this fixture
// never calls it.
TEST_F(HeadlessSurfaceTest, NoContextBeforeThePixelFormat) {
  EXPECT_EQ(wglCreateContext(dc), nullptr);
}

// The handles are arbitrary non-null values the surface never issued. Every call must report
// failure rather than use them. A layer context is refused even on the real dc.
TEST_F(HeadlessSurfaceTest, UnknownHandlesFailQuietly) {
  auto* bogusDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x1234));
  auto* bogusRc = reinterpret_cast<HGLRC>(static_cast<uintptr_t>(0x5678));
  PIXELFORMATDESCRIPTOR pfd = showDescriptor();
  EXPECT_EQ(ChoosePixelFormat(bogusDc, &pfd), 0);
  EXPECT_FALSE(SetPixelFormat(bogusDc, 1, &pfd));
  EXPECT_EQ(GetPixelFormat(nullptr), 0);
  EXPECT_EQ(wglCreateContext(bogusDc), nullptr);
  EXPECT_FALSE(wglMakeCurrent(dc, bogusRc));
  EXPECT_FALSE(wglDeleteContext(bogusRc));
  EXPECT_FALSE(wglShareLists(bogusRc, bogusRc));
  EXPECT_FALSE(SwapBuffers(bogusDc));
  EXPECT_EQ(wglCreateLayerContext(dc, 1), nullptr);
}

// platformGLSymbol is the name table for the WGL and GDI functions. Each listed name must resolve
// to the address of the function itself. Matching is exact and case-sensitive, and GL core names,
// the empty string and null all give null.
TEST(PlatformGLSymbol, HoldsEveryWglAndGdiFunction) {
  const char* names[] = {"wglCopyContext",      "wglCreateContext",     "wglCreateLayerContext", "wglDeleteContext",
                         "wglGetCurrentContext", "wglGetCurrentDC",      "wglGetProcAddress",     "wglMakeCurrent",
                         "wglShareLists",        "wglUseFontBitmapsA",   "ChoosePixelFormat",     "DescribePixelFormat",
                         "GetPixelFormat",       "SetPixelFormat",       "SwapBuffers"};
  for (const char* name : names) EXPECT_NE(platformGLSymbol(name), nullptr) << name;
  EXPECT_EQ(platformGLSymbol("wglCreateContext"), reinterpret_cast<void*>(&wglCreateContext));
  EXPECT_EQ(platformGLSymbol("SwapBuffers"), reinterpret_cast<void*>(&SwapBuffers));
  EXPECT_EQ(platformGLSymbol("glClear"), nullptr);
  EXPECT_EQ(platformGLSymbol("wglcreatecontext"), nullptr);  // exact names only
  EXPECT_EQ(platformGLSymbol(""), nullptr);
  EXPECT_EQ(platformGLSymbol(nullptr), nullptr);
}

// The headless answer is 32 bits unless an override is set. Overriding with 0 removes the override
// and brings back the 32.
TEST(DesktopColorBits, ThirtyTwoHeadlessAndOverridable) {
  EXPECT_EQ(desktopColorBits(), 32);
  overrideDesktopColorBits(8);
  EXPECT_EQ(desktopColorBits(), 8);
  overrideDesktopColorBits(0);
  EXPECT_EQ(desktopColorBits(), 32);
}

// With no context current, both current queries are null and extension lookup fails. Releasing
// with two nulls still succeeds, as it must for callers that always release.
TEST(WglWithoutContext, NothingIsCurrent) {
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(wglGetCurrentDC(), nullptr);
  EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr);
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
}

// Tests of this fixture start with gl->context() current on gl->dc(), as the first test checks.
class HeadlessContext : public HeadlessGLTest {};

// Extension functions resolve through wglGetProcAddress only while a context is current. Copying a
// context and making font bitmaps are not supported and report failure.
TEST_F(HeadlessContext, IsCurrentOnItsDrawable) {
  EXPECT_EQ(wglGetCurrentContext(), gl->context());
  EXPECT_EQ(wglGetCurrentDC(), gl->dc());
  EXPECT_NE(wglGetProcAddress("glActiveTextureARB"), nullptr);
  EXPECT_FALSE(wglCopyContext(gl->context(), gl->context(), 0));
  EXPECT_FALSE(wglUseFontBitmapsA(gl->dc(), 0, 256, 1000));
}

// A green of 0.5 becomes 127.5 in 8 bits and may round either way, hence the tolerance of 1. The
// far corner (799, 599) matching (10, 10) shows the clear covered the whole surface.
TEST_F(HeadlessContext, ClearsToAColourAndReadsItBack) {
  GLTestFunctions f;
  ASSERT_TRUE(f.complete());
  f.clearColor(1.0f, 0.5f, 0.0f, 1.0f);
  f.clear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(SwapBuffers(gl->dc()));  // nothing to present; the picture stays
  Rgba pixel = HeadlessGL::readPixel(10, 10);
  EXPECT_EQ(pixel.r, 255);
  EXPECT_NEAR(pixel.g, 128, 1);
  EXPECT_EQ(pixel.b, 0);
  EXPECT_EQ(pixel.a, 255);
  EXPECT_EQ(HeadlessGL::readPixel(799, 599), pixel);
}

TEST_F(HeadlessContext, LibGLFunctionsDispatchToTheEglContext) {
  // The engine's binding takes core functions from libGL.so.1 (glvnd); they
  // must reach the context that EGL made current.
  platform::LibraryHandle libGL = platform::loadLibrary("libGL.so.1");
  ASSERT_NE(libGL, nullptr);
  auto getString = reinterpret_cast<const GLubyte* (*)(GLenum)>(platform::librarySymbol(libGL, "glGetString"));
  auto clearColor = reinterpret_cast<void (*)(GLclampf, GLclampf, GLclampf, GLclampf)>(
      platform::librarySymbol(libGL, "glClearColor"));
  auto clear = reinterpret_cast<void (*)(GLbitfield)>(platform::librarySymbol(libGL, "glClear"));
  ASSERT_TRUE(getString && clearColor && clear);
  const char* version = reinterpret_cast<const char*>(getString(GL_VERSION));
  ASSERT_NE(version, nullptr) << "glGetString from libGL.so.1 sees no current context";
  // The version string must come from Mesa; a different or missing driver fails here.
  EXPECT_NE(std::strstr(version, "Mesa"), nullptr) << version;
  const char* extensions = reinterpret_cast<const char*>(getString(GL_EXTENSIONS));
  ASSERT_NE(extensions, nullptr);
  EXPECT_NE(std::strstr(extensions, "GL_ARB_multitexture"), nullptr);
  clearColor(0.0f, 0.0f, 1.0f, 0.0f);
  clear(GL_COLOR_BUFFER_BIT);
  // Alpha read back as 0 rather than 255 shows the surface keeps its own alpha, as its 8 alpha
  // bits promise.
  EXPECT_EQ(HeadlessGL::readPixel(0, 0), (Rgba{0, 0, 255, 0}));
  platform::freeLibrary(libGL);
}

// GL itself must report the same sizes that the pixel format described.
TEST_F(HeadlessContext, HasTheDepthStencilAndAlphaBits) {
  GLTestFunctions f;
  GLint bits[4] = {};
  f.getIntegerv(GL_ALPHA_BITS, &bits[0]);
  f.getIntegerv(GL_DEPTH_BITS, &bits[1]);
  f.getIntegerv(GL_STENCIL_BITS, &bits[2]);
  f.getIntegerv(GL_RED_BITS, &bits[3]);
  EXPECT_EQ(bits[0], 8);
  EXPECT_EQ(bits[1], 24);
  EXPECT_EQ(bits[2], 8);
  EXPECT_EQ(bits[3], 8);
}

// The background loader's pattern: a context made on the main thread,
// sharing with the main one, made current on a thread of its own, which
// creates a texture and signals; the main thread then uses the texture.
TEST_F(HeadlessContext, LoaderContextOnAnotherThreadSharesATexture) {
  GLTestFunctions f;
  ASSERT_TRUE(f.complete());
  // The loader is created on the same drawable as the main context, which sharing needs;
  // ContextsOfTwoDrawablesDoNotShare shows the other case.
  HGLRC loader = wglCreateContext(gl->dc());
  ASSERT_NE(loader, nullptr);
  EXPECT_TRUE(wglShareLists(gl->context(), loader));
  EXPECT_EQ(wglGetCurrentContext(), gl->context());  // creating did not switch

  Event done;
  GLuint texture = 0;
  bool madeCurrent = false, mainRefused = false;
  // The thread first tries to take the main context, which is current on the main thread and must
  // be refused. It then makes the loader current on the same dc.
  std::thread thread([&] {
    mainRefused = !wglMakeCurrent(gl->dc(), gl->context());  // current on the main thread
    madeCurrent = wglMakeCurrent(gl->dc(), loader);
    if (madeCurrent) {
      const uint8_t texels[2 * 2 * 4] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
      f.genTextures(1, &texture);
      f.bindTexture(GL_TEXTURE_2D, texture);
      f.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
      // glFinish completes the upload before the thread releases the context and signals, so the
      // main thread reads finished texels.
      f.finish();
      // Releasing before set matters: a context still current on another thread cannot be deleted,
      // as the next test shows.
      wglMakeCurrent(nullptr, nullptr);
    }
    done.set();
  });
  // The 10 s wait bounds the test if the thread hangs. The flags are read only after join, when
  // the thread has stopped writing them.
  ASSERT_TRUE(done.wait(10000));
  thread.join();
  EXPECT_TRUE(mainRefused);
  ASSERT_TRUE(madeCurrent);
  ASSERT_NE(texture, 0u);

  // The main context, still current here, sees the loader's texture.
  EXPECT_EQ(wglGetCurrentContext(), gl->context());
  // Texture names are shared between the two contexts, so a name created on the loader thread is
  // valid in the main context.
  EXPECT_TRUE(f.isTexture(texture));
  uint8_t read[2 * 2 * 4] = {};
  f.bindTexture(GL_TEXTURE_2D, texture);
  f.getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
  // These are the first and last bytes of the 2x2 RGBA upload, 10 and 160, so the whole 16 bytes
  // arrived.
  EXPECT_EQ(read[0], 10);
  EXPECT_EQ(read[15], 160);
  f.deleteTextures(1, &texture);
  EXPECT_TRUE(wglDeleteContext(loader));
  // A second delete of the same handle fails, because the handle is no longer known.
  EXPECT_FALSE(wglDeleteContext(loader));  // gone
}

// The thread keeps the loader current until release is set. The main thread's delete and its own
// attempt to make the loader current therefore both happen while the loader is busy on another
// thread.
TEST_F(HeadlessContext, ContextCurrentOnAnotherThreadCannotBeDeleted) {
  HGLRC loader = wglCreateContext(gl->dc());
  ASSERT_NE(loader, nullptr);
  Event current, release;
  std::thread thread([&] {
    wglMakeCurrent(gl->dc(), loader);
    current.set();
    release.wait(10000);
    wglMakeCurrent(nullptr, nullptr);
  });
  ASSERT_TRUE(current.wait(10000));
  EXPECT_FALSE(wglDeleteContext(loader));
  EXPECT_FALSE(wglMakeCurrent(gl->dc(), loader));
  // The failed switch left this thread without a context, as WGL does.
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  release.set();
  thread.join();
  // Once the thread has released the loader, deleting it succeeds. The main context is then made
  // current again for the fixture.
  EXPECT_TRUE(wglDeleteContext(loader));
  EXPECT_TRUE(wglMakeCurrent(gl->dc(), gl->context()));
}

// other is a separate 16x16 surface. A context made on it cannot share with the main context and
// can be made current only on its own drawable.
TEST_F(HeadlessContext, ContextsOfTwoDrawablesDoNotShare) {
  std::string error;
  auto other = HeadlessSurface::open(16, 16, &error);
  ASSERT_NE(other, nullptr) << error;
  PIXELFORMATDESCRIPTOR pfd = showDescriptor();
  ASSERT_TRUE(SetPixelFormat(other->deviceContext(), ChoosePixelFormat(other->deviceContext(), &pfd), &pfd));
  HGLRC elsewhere = wglCreateContext(other->deviceContext());
  ASSERT_NE(elsewhere, nullptr);
  EXPECT_FALSE(wglShareLists(gl->context(), elsewhere));
  EXPECT_FALSE(wglMakeCurrent(gl->dc(), elsewhere));  // not made on that drawable
  EXPECT_TRUE(wglMakeCurrent(other->deviceContext(), elsewhere));
  EXPECT_EQ(wglGetCurrentDC(), other->deviceContext());
  EXPECT_TRUE(wglMakeCurrent(gl->dc(), gl->context()));
  EXPECT_TRUE(wglDeleteContext(elsewhere));
}

TEST_F(HeadlessContext, DeletingTheMainContextPassesMainOn) {
  std::string error;
  auto other = HeadlessSurface::open(16, 16, &error);
  ASSERT_NE(other, nullptr) << error;
  HDC dc = other->deviceContext();
  PIXELFORMATDESCRIPTOR pfd = showDescriptor();
  // Format 1 is set directly, since it is the only one the surface offers.
  ASSERT_TRUE(SetPixelFormat(dc, 1, &pfd));
  HGLRC first = wglCreateContext(dc);
  HGLRC second = wglCreateContext(dc);
  HGLRC third = wglCreateContext(dc);
  ASSERT_TRUE(first && second && third);
  ASSERT_TRUE(wglMakeCurrent(dc, first));
  EXPECT_TRUE(wglDeleteContext(first));  // current here: released, then deleted
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(wglShareLists(second, third));
  // The oldest context left is the main one now, and draws to the pbuffer.
  ASSERT_TRUE(wglMakeCurrent(dc, second));
  GLTestFunctions f;
  f.clearColor(0.0f, 1.0f, 0.0f, 1.0f);
  f.clear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(HeadlessGL::readPixel(3, 3), (Rgba{0, 255, 0, 255}));
  EXPECT_TRUE(wglDeleteContext(second));
  EXPECT_TRUE(wglDeleteContext(third));
  // Restores the fixture's context, which the switches above left unbound.
  EXPECT_TRUE(wglMakeCurrent(gl->dc(), gl->context()));
}

// Destroying a surface deletes every context made on it. A context current on this thread is
// released too, leaving no context current.
TEST_F(HeadlessContext, SurfaceGoingAwayDeletesItsContexts) {
  std::string error;
  auto other = HeadlessSurface::open(16, 16, &error);
  ASSERT_NE(other, nullptr) << error;
  PIXELFORMATDESCRIPTOR pfd = showDescriptor();
  ASSERT_TRUE(SetPixelFormat(other->deviceContext(), 1, &pfd));
  HGLRC rc = wglCreateContext(other->deviceContext());
  ASSERT_TRUE(wglMakeCurrent(other->deviceContext(), rc));
  // Destroys the surface while rc is still current on it.
  other.reset();
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_FALSE(wglDeleteContext(rc));  // already gone with its drawable
  EXPECT_TRUE(wglMakeCurrent(gl->dc(), gl->context()));
}

}  // namespace
