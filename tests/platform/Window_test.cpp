// The SDL window under a private Xvfb: its frame buffer, display modes,
// messages from SDL events, and a loader context on another thread.

#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/AppIcon.h"
#include "platform/Event.h"
#include "platform/MessageBox.h"
#include "platform/ScaledFrame.h"
#include "platform/WglFunctions.h"
#include "tests/platform/GLTestFunctions.h"
#include "tests/support/CannotRun.h"
#include "tests/support/XvfbServer.h"

namespace {

using namespace platform;

// The frame buffer the show asks for: a double-buffered RGBA OpenGL window at the desktop's colour
// depth, with 8 alpha, 24 depth and 8 stencil bits; the tests below check the window gives exactly
// these.
PIXELFORMATDESCRIPTOR showDescriptor() {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  // The desktop depth is narrowed to uint8_t; 32 fits.
  pfd.cColorBits = static_cast<uint8_t>(desktopColorBits());
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XvfbServer& x = XvfbServer::shared();
    // With no shared Xvfb server the test goes through KRV_CANNOT_RUN, carrying the server's error
    // text.
    if (!x.running()) KRV_CANNOT_RUN(x.error());
    clearMessages();
  }
  void TearDown() override {
    clearMessages();
    // The empty answerer replaces any one a test set, since such a lambda may capture that test's
    // locals.
    setMessageBoxAnswerer({});
  }

  // Opens a 320x240 windowed window titled "ZUDAV". It uses EXPECT rather than ASSERT because
  // gtest's ASSERT returns from the function and so works only in functions returning void;
  // callers ASSERT on the result.
  std::unique_ptr<Window> open(WindowProcedure procedure = {}) {
    std::string error;
    auto window = Window::openWindowed("ZUDAV", 320, 240, std::move(procedure), &error);
    EXPECT_NE(window, nullptr) << error;
    return window;
  }

  // Sets the show's pixel format, makes the main context and makes it current.
  HGLRC makeMainContext(Window& window) {
    HDC dc = window.deviceContext();
    PIXELFORMATDESCRIPTOR pfd = showDescriptor();
    int format = ChoosePixelFormat(dc, &pfd);
    // The show's descriptor is expected to match format 1.
    EXPECT_EQ(format, 1);
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
    HGLRC rc = wglCreateContext(dc);
    EXPECT_NE(rc, nullptr);
    EXPECT_TRUE(wglMakeCurrent(dc, rc));
    return rc;
  }

  // Drains the queue as the frame loop does; returns the quit code, or
  // nothing when the queue ran dry first.
  std::optional<int> drain() {
    Message message{};
    while (peekMessage(message)) {
      // A quit message is never dispatched; its wParam is cast back through intptr_t to recover a
      // negative code, and anything queued after it stays queued.
      if (message.message == WM_QUIT) return static_cast<int>(static_cast<intptr_t>(message.wParam));
      translateMessage(message);
      dispatchMessage(message);
    }
    return std::nullopt;
  }
};

TEST_F(WindowTest, IsBorderlessAndTitled) {
  auto window = open();
  ASSERT_NE(window, nullptr);
  // The window's id is the SDL window id.
  SDL_Window* sdl = SDL_GetWindowFromID(window->id());
  ASSERT_NE(sdl, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "ZUDAV");
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
  EXPECT_EQ(window->width(), 320);
  EXPECT_EQ(window->height(), 240);
  EXPECT_FALSE(window->isFullScreen());
}

TEST_F(WindowTest, DesktopDepthIsThirtyTwoBits) {
  auto window = open();
  ASSERT_NE(window, nullptr);
  // Xvfb's 24-bit screen keeps pixels in 4 bytes, as a 32-bit desktop does.
  EXPECT_EQ(desktopColorBits(), 32);
  // The override replaces the reported depth; the test passes 0 afterwards.
  overrideDesktopColorBits(8);
  EXPECT_EQ(desktopColorBits(), 8);
  overrideDesktopColorBits(0);
}

TEST_F(WindowTest, HasTheShowsFrameBuffer) {
  auto window = open();
  ASSERT_NE(window, nullptr);
  PIXELFORMATDESCRIPTOR pfd{};
  // DescribePixelFormat returns the number of formats, so 1 means format 1 is the only one
  // offered.
  ASSERT_EQ(DescribePixelFormat(window->deviceContext(), 1, sizeof pfd, &pfd), 1);
  EXPECT_EQ(pfd.cAlphaBits, 8);
  EXPECT_EQ(pfd.cDepthBits, 24);
  EXPECT_EQ(pfd.cStencilBits, 8);
  EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
  EXPECT_TRUE(pfd.dwFlags & PFD_DRAW_TO_WINDOW);

  // The same values are then read back from a live context through GL queries.
  HGLRC rc = makeMainContext(*window);
  ASSERT_NE(rc, nullptr);
  GLTestFunctions f;
  ASSERT_TRUE(f.complete());
  GLint alpha = 0, depth = 0, stencil = 0, doubleBuffer = 0;
  f.getIntegerv(GL_ALPHA_BITS, &alpha);
  f.getIntegerv(GL_DEPTH_BITS, &depth);
  f.getIntegerv(GL_STENCIL_BITS, &stencil);
  f.getIntegerv(GL_DOUBLEBUFFER, &doubleBuffer);
  EXPECT_EQ(alpha, 8);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(stencil, 8);
  EXPECT_EQ(doubleBuffer, 1);
  int sdlStencil = 0;
  // SDL's own stencil attribute agrees with the descriptor.
  EXPECT_EQ(SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &sdlStencil), 0);
  EXPECT_EQ(sdlStencil, 8);

  f.clearColor(0.0f, 1.0f, 0.0f, 1.0f);
  f.clear(GL_COLOR_BUFFER_BIT);
  // After a green clear, the pixel at (5, 5) reads back as opaque green.
  EXPECT_EQ(HeadlessGL::readPixel(5, 5), (Rgba{0, 255, 0, 255}));
  EXPECT_TRUE(SwapBuffers(window->deviceContext()));
  // An extension entry point can be resolved while a context is current.
  EXPECT_NE(wglGetProcAddress("glActiveTextureARB"), nullptr);
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_FALSE(SwapBuffers(window->deviceContext()));  // no context current here
  EXPECT_TRUE(wglDeleteContext(rc));
}

TEST_F(WindowTest, LoaderContextOnAnotherThreadSharesATexture) {
  auto window = open();
  ASSERT_NE(window, nullptr);
  HGLRC main = makeMainContext(*window);
  ASSERT_NE(main, nullptr);
  GLTestFunctions f;
  ASSERT_TRUE(f.complete());
  HGLRC loader = wglCreateContext(window->deviceContext());
  ASSERT_NE(loader, nullptr);
  // Sharing is set up before the loader thread creates any texture, so a texture name made in the
  // loader is also valid in the main context.
  EXPECT_TRUE(wglShareLists(main, loader));
  // Creating the loader context leaves the main context current on this thread.
  EXPECT_EQ(wglGetCurrentContext(), main);

  Event done;
  GLuint texture = 0;
  bool madeCurrent = false;
  std::thread thread([&] {
    // The loader is made current on the other thread while the main context stays current here;
    // each context is current in one thread at a time.
    madeCurrent = wglMakeCurrent(window->deviceContext(), loader);
    if (madeCurrent) {
      const uint8_t texels[4] = {1, 2, 3, 4};
      f.genTextures(1, &texture);
      f.bindTexture(GL_TEXTURE_2D, texture);
      f.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
      // finish makes the upload complete before the main thread reads the texture back.
      f.finish();
      wglMakeCurrent(nullptr, nullptr);
    }
    // done is set even when making the loader current failed, so the wait below does not run out
    // for that reason.
    done.set();
  });
  // The main thread keeps drawing meanwhile.
  for (int frame = 0; frame < 5; ++frame) {
    f.clear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(window->deviceContext());
  }
  // A bounded wait; the main thread has been drawing frames while the loader worked.
  ASSERT_TRUE(done.wait(10000));
  thread.join();
  ASSERT_TRUE(madeCurrent);
  EXPECT_TRUE(f.isTexture(texture));
  uint8_t read[4] = {};
  f.bindTexture(GL_TEXTURE_2D, texture);
  // Reading the texture back from the main context returns the texels the loader uploaded.
  f.getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[3], 4);
  f.deleteTextures(1, &texture);
  EXPECT_TRUE(wglDeleteContext(loader));
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_TRUE(wglDeleteContext(main));
}

// A mode the display cannot do: full screen at the desktop's mode, the
// frame drawn off screen at the mode's size and scaled to fit with black bars.
TEST_F(WindowTest, FullScreenInAModeTheDisplayCannotDoIsScaledOntoTheDesktop) {
  // 800x400 has a 2:1 aspect, so it cannot be one of the 4:3 test screen's modes.
  const DisplayMode wanted{800, 400, 32, 60};  // 2:1, never a mode of the 4:3 test screen
  std::string error;
  auto window = Window::openFullScreen("ZUDAV", wanted, {}, &error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_TRUE(window->presentsScaled());
  // The window takes the desktop's size, 1024x768, rather than the mode asked for.
  ASSERT_EQ(window->width(), 1024);
  ASSERT_EQ(window->height(), 768);

  HGLRC main = makeMainContext(*window);
  GLTestFunctions f;
  ASSERT_TRUE(f.complete());
  f.clearColor(1, 0, 0, 1);
  f.clear(GL_COLOR_BUFFER_BIT);
  // The show reads back its own 800x400 frame.
  uint8_t corner[4] = {};
  // (799, 399) is the top-right pixel of the 800x400 off-screen frame, so reads stay within the
  // show's own frame.
  f.readPixels(799, 399, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 0);
  EXPECT_TRUE(SwapBuffers(window->deviceContext()));

  std::vector<uint8_t> screen;
  int width = 0, height = 0;
  // readScreen fills four bytes per pixel at the desktop's size.
  ASSERT_TRUE(window->readScreen(screen, width, height));
  ASSERT_EQ(width, 1024);
  ASSERT_EQ(height, 768);
  // 800x400 scaled by 1.28 is 1024x512, centred: rows 128 to 639 from the bottom.
  auto red = [&](int x, int y) { return screen[(static_cast<size_t>(y) * width + x) * 4]; };
  // Columns 0, 512 and 1023 show the scaled frame fills the full width, with bars only above and
  // below.
  for (int x : {0, 512, 1023}) {
    EXPECT_EQ(red(x, 127), 0) << x;
    EXPECT_EQ(red(x, 128), 255) << x;
    EXPECT_EQ(red(x, 639), 255) << x;
    EXPECT_EQ(red(x, 640), 0) << x;
  }
  // After the swap the show draws into its frame again.
  f.clearColor(0, 1, 0, 1);
  f.clear(GL_COLOR_BUFFER_BIT);
  f.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
  EXPECT_EQ(corner[1], 255);
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_TRUE(wglDeleteContext(main));
}

// ScaledRect reads x, y, width, height. For 1920x1080 the scale is min(1920/800, 1080/600) = 1.8,
// giving 1440x1080 at x = (1920 - 1440) / 2 = 240. For 1280x1024 it is min(1.6, 1.71) = 1.6,
// giving 1280x960 at y = 32. A zero-width window gives an empty rectangle.
TEST(ScaledFrame, FitsTheLargestCentredRectangleOfTheFramesAspect) {
  struct Case {
    int frameWidth, frameHeight, windowWidth, windowHeight;
    ScaledRect expected;
  };
  const Case cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},       // same size
      {800, 600, 1024, 768, {0, 0, 1024, 768}},     // same aspect
      {800, 600, 1920, 1080, {240, 0, 1440, 1080}}, // bars left and right
      {800, 600, 1280, 1024, {0, 32, 1280, 960}},   // bars top and bottom
      {800, 600, 640, 480, {0, 0, 640, 480}},       // smaller screen
      {800, 600, 0, 480, {0, 0, 0, 0}},             // nothing to draw on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitFrame(c.frameWidth, c.frameHeight, c.windowWidth, c.windowHeight), c.expected)
        << c.windowWidth << "x" << c.windowHeight;
  }
}

TEST_F(WindowTest, FullScreenInAListedModeAndRestore) {
  std::vector<DisplayMode> modes = displayModes();
  if (modes.empty()) KRV_CANNOT_RUN("the X server lists no display modes");
  // The first listed mode is one the display does list, so it is used without scaling.
  const DisplayMode mode = modes.front();
  std::string error;
  auto window = Window::openFullScreen("ZUDAV", mode, {}, &error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_EQ(window->width(), mode.width);
  EXPECT_EQ(window->height(), mode.height);
  showCursor(false);
  // SDL_QUERY reads the cursor state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  showCursor(true);
  // Restoring the display mode takes the window out of full screen.
  window->restoreDisplayMode();
  EXPECT_FALSE(window->isFullScreen());
}

// The show's window procedure: Escape down or up posts a close; the close
// goes to the default procedure, which destroys the window; destroy posts
// the quit message.
struct ShowProcedure {
  std::vector<uint32_t>* seen;  // not owned: the test's
  // Every message is recorded first; handled ones return 0.
  intptr_t operator()(Window& window, uint32_t message, uintptr_t wParam, intptr_t lParam) const {
    seen->push_back(message);
    switch (message) {
      case WM_CREATE: return 0;
      // The quit code 0 is what drain returns when the loop ends this way.
      case WM_DESTROY: postQuitMessage(0); return 0;
      case WM_KEYDOWN:
      case WM_KEYUP:
        // Escape posts a close to this window on key down and on key up; other keys change
        // nothing.
        if (wParam == VK_ESCAPE) postMessage(&window, WM_CLOSE);
        return 0;
      default: return defWindowProc(window, message, wParam, lParam);
    }
  }
};

// Builds an SDL keyboard event aimed at the window by id, with the press state matched to the
// event type, and queues it.
void pushKey(const Window& window, uint32_t type, SDL_Keycode key) {
  SDL_Event event{};
  event.type = type;
  event.key.windowID = window.id();
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  // SDL_PushEvent returns 1 when the event was queued.
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST_F(WindowTest, EscapeDownEndsTheLoopThroughCloseDestroyAndQuit) {
  std::vector<uint32_t> seen;
  auto window = open(ShowProcedure{&seen});
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), WM_CREATE);
  // Startup messages are drained before seen is cleared, so only the key's chain is compared.
  drain();  // whatever the window manager said on opening
  seen.clear();
  pushKey(*window, SDL_KEYDOWN, SDLK_ESCAPE);
  EXPECT_EQ(drain(), std::optional<int>(0));
  EXPECT_TRUE(window->isDestroyed());
  std::vector<uint32_t> expected = {WM_KEYDOWN, WM_CLOSE, WM_DESTROY};
  // Mouse-move and activation messages can arrive from the X server at any point, so they are
  // removed before comparing.
  seen.erase(std::remove_if(seen.begin(), seen.end(),
                            [](uint32_t m) { return m == WM_MOUSEMOVE || m == WM_ACTIVATEAPP; }),
             seen.end());
  EXPECT_EQ(seen, expected);
}

TEST_F(WindowTest, EscapeUpEndsTheLoopToo) {
  std::vector<uint32_t> seen;
  auto window = open(ShowProcedure{&seen});
  ASSERT_NE(window, nullptr);
  drain();
  pushKey(*window, SDL_KEYUP, SDLK_ESCAPE);
  EXPECT_EQ(drain(), std::optional<int>(0));
  EXPECT_TRUE(window->isDestroyed());
}

TEST_F(WindowTest, OtherKeysCarryTheirVirtualKeysAndChangeNothing) {
  std::vector<std::pair<uint32_t, uintptr_t>> keys;
  auto window = open([&keys](Window& w, uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
    if (message == WM_KEYDOWN || message == WM_KEYUP) keys.emplace_back(message, wParam);
    return defWindowProc(w, message, wParam, lParam);
  });
  ASSERT_NE(window, nullptr);
  drain();
  pushKey(*window, SDL_KEYDOWN, SDLK_a);
  pushKey(*window, SDL_KEYUP, SDLK_a);
  pushKey(*window, SDL_KEYDOWN, SDLK_SPACE);
  pushKey(*window, SDL_KEYDOWN, SDLK_F5);
  pushKey(*window, SDL_KEYDOWN, SDLK_7);
  // No quit message comes from these keys, so drain ends with an empty queue.
  EXPECT_EQ(drain(), std::nullopt);
  std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_SPACE}, {WM_KEYDOWN, VK_F1 + 4}, {WM_KEYDOWN, '7'}};
  EXPECT_EQ(keys, expected);
  EXPECT_FALSE(window->isDestroyed());
}

TEST_F(WindowTest, WindowManagerCloseDestroysTheWindow) {
  std::vector<uint32_t> seen;
  auto window = open(ShowProcedure{&seen});
  ASSERT_NE(window, nullptr);
  drain();
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  // A close from the window manager takes the same path as Escape: close, destroy, then quit.
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = window->id();
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  EXPECT_EQ(drain(), std::optional<int>(0));
  EXPECT_TRUE(window->isDestroyed());
}

TEST_F(WindowTest, MessagesToADestroyedWindowAreDropped) {
  int keys = 0;
  auto window = open([&keys](Window& w, uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
    if (message == WM_KEYDOWN) ++keys;
    return defWindowProc(w, message, wParam, lParam);
  });
  ASSERT_NE(window, nullptr);
  drain();
  // One key is posted before the window is destroyed and one after; the count staying 0 shows both
  // are dropped.
  postMessage(window.get(), WM_KEYDOWN, 'A');
  window->destroy();
  postMessage(window.get(), WM_KEYDOWN, 'B');
  drain();
  EXPECT_EQ(keys, 0);
}

TEST_F(WindowTest, MessageBoxOverTheWindowGoesToTheSeam) {
  auto window = open();
  ASSERT_NE(window, nullptr);
  std::vector<MessageBoxRequest> asked;
  // The answerer stands in for the message box: it records each request and answers IDOK.
  setMessageBoxAnswerer([&asked](const MessageBoxRequest& request) {
    asked.push_back(request);
    return IDOK;
  });
  EXPECT_EQ(messageBox(window.get(), "Your system must be able to support OpenGL", "Windrose", MB_OK | MB_ICONERROR),
            IDOK);
  ASSERT_EQ(asked.size(), 1u);
  // Passing the window makes the request carry an owner.
  EXPECT_TRUE(asked[0].hasOwner);
  EXPECT_EQ(asked[0].caption, "Windrose");
}

TEST(AppIcon, IsAnOpaqueRoseOnATransparentGround) {
  const uint8_t* pixels = appIconPixels();
  // Pixels are RGBA, row by row, kAppIconSize wide, so alpha is byte 3 of each pixel.
  auto alpha = [pixels](int x, int y) { return pixels[(y * kAppIconSize + x) * 4 + 3]; };
  EXPECT_EQ(alpha(kAppIconSize / 2, kAppIconSize / 2), 255);  // centre
  EXPECT_EQ(alpha(kAppIconSize / 2, 1), 255);                 // north point
  EXPECT_EQ(alpha(0, 0), 0);                                  // corner
}

}  // namespace
