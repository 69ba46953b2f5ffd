// The window backend: an SDL2 window with an OpenGL frame buffer, its
// display mode, and its drawable for the WGL-named functions.

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "platform/AppIcon.h"
#include "platform/PlatformDrawable.h"
#include "platform/ScaledFrame.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"
#include "platform/X11Screen.h"

namespace platform {
namespace {

constexpr int kFirstDisplay = 0;

// Bits per pixel as the screen stores a pixel, which is what the desktop's
// BITSPIXEL says: 32 for 8-bit red, green and blue in 4 bytes (SDL's own
// SDL_BITSPERPIXEL says 24 there).
int storedBitsPerPixel(uint32_t format) {
  int bytes = SDL_BYTESPERPIXEL(format);
  return bytes > 0 ? bytes * 8 : static_cast<int>(SDL_BITSPERPIXEL(format));
}

DisplayMode fromSdl(const SDL_DisplayMode& mode) {
  return DisplayMode{mode.w, mode.h, storedBitsPerPixel(mode.format), mode.refresh_rate};
}

// Whether the display's mode `shown` is the `wanted` one. A display that does
// not report its refresh rate (0, as virtual displays do) is taken to run at
// any rate asked.
bool sameMode(const DisplayMode& shown, const DisplayMode& wanted) {
  return shown.width == wanted.width && shown.height == wanted.height && shown.bitsPerPixel == wanted.bitsPerPixel &&
         (shown.refreshRate == 0 || shown.refreshRate == wanted.refreshRate);
}

// The show's frame buffer, asked of SDL before each window and context.
void askShowFrameBuffer() {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The thread that started SDL's video.
std::atomic<std::thread::id>& videoThread() {
  static std::atomic<std::thread::id> id{};
  return id;
}

// Starts SDL's video for one user; false with SDL's reason when it cannot.
bool startVideo(std::string& error) {
  videoThread() = std::this_thread::get_id();
  // SDL would otherwise take SIGINT and SIGTERM, and Ctrl+C would stop nothing.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  return true;
}

// Keeps every library loaded so far for the life of the process. SDL opens
// its X11 libraries (and the GL driver) itself and closes them when video
// stops; memory they keep in their own tables would then be reported as
// leaked by nobody's name, and the next window would load them all again.
void keepLoadedLibraries() {
  std::vector<std::string> libraries;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && info->dlpi_name[0] != '\0')
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &libraries);
  for (const std::string& library : libraries) dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

void stopVideo() {
  keepLoadedLibraries();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::atomic<int> desktopBitsOverride{0};

// The open windows, for finding the target of an SDL event by window id.
std::mutex& windowsLock() {
  static std::mutex lock;
  return lock;
}
std::vector<Window*>& openWindows() {  // not owned
  static std::vector<Window*> windows;
  return windows;
}

void* sdlProc(const char* name) { return SDL_GL_GetProcAddress(name); }

class SdlDrawable final : public PlatformDrawable {
 public:
  // With a frame size, the main context draws into an off-screen frame of
  // that size, scaled onto the window at each swap.
  SdlDrawable(SDL_Window* window, int frameWidth, int frameHeight) : window_(window) {
    if (frameWidth > 0 && frameHeight > 0) scaled_ = std::make_unique<ScaledFrame>(frameWidth, frameHeight);
  }
  ~SdlDrawable() override { deleteDrawableContexts(*this); }

  bool scaled() const { return scaled_ != nullptr; }


  // Reads the real buffers through a short-lived context, since SDL reports
  // them only for a current one.
  bool queryFormat(FrameBufferFormat& format) override {
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    askShowFrameBuffer();
    SDL_GLContext probe = SDL_GL_CreateContext(window_);
    if (!probe) return false;
    struct Field {
      SDL_GLattr attribute;
      int* value;
    };
    int doubleBuffer = 0;
    const Field fields[] = {{SDL_GL_RED_SIZE, &format.redBits},     {SDL_GL_GREEN_SIZE, &format.greenBits},
                            {SDL_GL_BLUE_SIZE, &format.blueBits},   {SDL_GL_ALPHA_SIZE, &format.alphaBits},
                            {SDL_GL_DEPTH_SIZE, &format.depthBits}, {SDL_GL_STENCIL_SIZE, &format.stencilBits},
                            {SDL_GL_DOUBLEBUFFER, &doubleBuffer}};
    bool read = true;
    for (const Field& field : fields) read = SDL_GL_GetAttribute(field.attribute, field.value) == 0 && read;
    format.doubleBuffer = doubleBuffer != 0;
    format.isWindow = true;
    SDL_GL_MakeCurrent(previousWindow, previous);
    SDL_GL_DeleteContext(probe);
    return read;
  }

  // SDL shares a new context with the current one, so the main context is
  // current here while the new one is made.
  NativeContext createContext(NativeContext shareWith) override {
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    askShowFrameBuffer();
    if (shareWith) {
      if (SDL_GL_MakeCurrent(window_, shareWith) != 0) return nullptr;
      SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    }
    SDL_GLContext context = SDL_GL_CreateContext(window_);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GL_MakeCurrent(previousWindow, previous);
    return context;
  }

  void deleteContext(NativeContext context) override {
    if (scaled_ && context == frameContext_) {
      // The frame's objects go in their own context.
      SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
      SDL_GLContext previous = SDL_GL_GetCurrentContext();
      if (SDL_GL_MakeCurrent(window_, context) == 0) scaled_->destroy();
      if (previous == context) {
        previousWindow = nullptr;
        previous = nullptr;
      }
      SDL_GL_MakeCurrent(previousWindow, previous);
      frameContext_ = nullptr;
    }
    SDL_GL_DeleteContext(context);
  }

  bool makeCurrent(NativeContext context, bool isMain) override {
    if (SDL_GL_MakeCurrent(window_, context) != 0) return false;
    if (!scaled_ || !isMain) return true;
    if (!scaled_->created()) {
      std::string error;
      if (!scaled_->create(sdlProc, error)) {
        krv::log("Error !! %s\n\n", error.c_str());
        SDL_GL_MakeCurrent(window_, nullptr);
        return false;
      }
      frameContext_ = context;
    }
    if (context == frameContext_) scaled_->bind();
    return true;
  }

  bool releaseCurrent() override {
    const bool released = SDL_GL_MakeCurrent(window_, nullptr) == 0;
    // SDL keeps each thread's current context in storage of that thread,
    // which it frees at the end of the threads it started only: another
    // thread (a scene loader) drops it with its last context.
    if (released && std::this_thread::get_id() != videoThread().load() && !SDL_GL_GetCurrentContext()) {
      SDL_TLSCleanup();
    }
    return released;
  }

  bool swapBuffers() override {
    const bool present = scaled_ && scaled_->created() && SDL_GL_GetCurrentContext() == frameContext_;
    if (present) {
      int width = 0, height = 0;
      SDL_GL_GetDrawableSize(window_, &width, &height);
      scaled_->present(width, height);
    }
    SDL_GL_SwapWindow(window_);
    if (present) scaled_->bind();
    return true;
  }

  PROC procAddress(const char* name) override { return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name)); }

 private:
  SDL_Window* window_;                   // not owned: the Window's
  std::unique_ptr<ScaledFrame> scaled_;  // owned; null when the frame is drawn on the window itself
  NativeContext frameContext_ = nullptr; // not owned: the context holding the off-screen frame
};

// The exact mode among those the display lists, or false.
bool findMode(const DisplayMode& wanted, SDL_DisplayMode& found) {
  int count = SDL_GetNumDisplayModes(kFirstDisplay);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(kFirstDisplay, i, &mode) == 0 && sameMode(fromSdl(mode), wanted)) {
      found = mode;
      return true;
    }
  }
  return false;
}

std::string describe(const DisplayMode& mode) {
  return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" + std::to_string(mode.bitsPerPixel) +
         " at " + std::to_string(mode.refreshRate) + " Hz";
}

void setIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(appIconPixels()), kAppIconSize,
                                                         kAppIconSize, 32, kAppIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;  // a window without its icon still works
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

struct Window::Native {
  SDL_Window* window = nullptr;            // owned
  std::unique_ptr<SdlDrawable> drawable;   // owned
};

namespace {

// Full screen at the desktop's own mode, for a show drawn off screen and
// scaled; SDL's reason when even that is refused.
bool openOnDesktopMode(SDL_Window* window, std::string& reason) {
  // The window covers the desktop by its own size too: without a window
  // manager to honour the full-screen request, it would keep its first size.
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(kFirstDisplay, &desktop) == 0) {
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, desktop.w, desktop.h);
    SDL_SetWindowPosition(window, 0, 0);
  }
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) return true;
  reason = std::string("cannot open full screen on the desktop's mode: ") + SDL_GetError();
  return false;
}

}  // namespace

struct WindowAccess {
  static SDL_Window* sdl(const Window& window) { return window.native_->window; }
};

SDL_Window* sdlWindowOf(const Window& window) { return WindowAccess::sdl(window); }

Window* findWindow(uint32_t id) {
  std::lock_guard<std::mutex> guard(windowsLock());
  for (Window* window : openWindows()) {
    if (window->id() == id) return window;
  }
  return nullptr;
}

Window* firstWindow() {
  std::lock_guard<std::mutex> guard(windowsLock());
  for (Window* window : openWindows()) {
    if (!window->isDestroyed()) return window;
  }
  return nullptr;
}

std::unique_ptr<Window> Window::openFullScreen(const char* title, const DisplayMode& mode, WindowProcedure procedure,
                                               std::string* error) {
  Placement placement;
  placement.fullScreenMode = &mode;
  return open(title, mode.width, mode.height, placement, std::move(procedure), error);
}

std::unique_ptr<Window> Window::openWindowed(const char* title, int width, int height, WindowProcedure procedure,
                                             std::string* error) {
  return open(title, width, height, Placement{}, std::move(procedure), error);
}

std::unique_ptr<Window> Window::openShowWindow(const char* title, int width, int height, const DisplayMode& frame,
                                               WindowProcedure procedure, std::string* error) {
  Placement placement;
  placement.decorated = true;
  if (frame.width != width || frame.height != height) {
    placement.frameWidth = frame.width;
    placement.frameHeight = frame.height;
  }
  return open(title, width, height, placement, std::move(procedure), error);
}

std::unique_ptr<Window> Window::open(const char* title, int width, int height, const Placement& placement,
                                     WindowProcedure procedure, std::string* error) {
  const DisplayMode* mode = placement.fullScreenMode;
  std::string reason;
  if (width <= 0 || height <= 0) reason = "the window size must be positive";
  if (placement.frameWidth < 0 || placement.frameHeight < 0) reason = "the frame size must not be negative";
  if (!reason.empty() || !startVideo(reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  auto native = std::make_unique<Native>();
  SDL_DisplayMode sdlMode{};
  // Why the display does not run the show's mode itself; the show is then
  // drawn off screen at its size and scaled onto the desktop's mode.
  std::string scaledBecause;
  if (mode && !findMode(*mode, sdlMode)) scaledBecause = "the display cannot do " + describe(*mode);
  askShowFrameBuffer();
  const int position = placement.decorated ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(kFirstDisplay)) : 0;
  native->window = SDL_CreateWindow(title ? title : "", position, position, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN |
                                        (placement.decorated ? 0u : static_cast<uint32_t>(SDL_WINDOW_BORDERLESS)));
  if (!native->window) reason = std::string("cannot create the window: ") + SDL_GetError();
  if (native->window) {
    setIcon(native->window);
    if (mode && scaledBecause.empty() &&
        (SDL_SetWindowDisplayMode(native->window, &sdlMode) != 0 ||
         SDL_SetWindowFullscreen(native->window, SDL_WINDOW_FULLSCREEN) != 0)) {
      scaledBecause = std::string("cannot switch to ") + describe(*mode) + ": " + SDL_GetError();
    }
    if (mode && !scaledBecause.empty()) openOnDesktopMode(native->window, reason);
  }
  if (reason.empty()) {
    SDL_ShowWindow(native->window);  // the mode change happens here
    SDL_DisplayMode now{};
    if (mode && scaledBecause.empty() &&
        (SDL_GetCurrentDisplayMode(kFirstDisplay, &now) != 0 || !sameMode(fromSdl(now), *mode))) {
      scaledBecause = "the display did not switch to " + describe(*mode);
      openOnDesktopMode(native->window, reason);
    }
  }
  if (!reason.empty()) {
    if (native->window) SDL_DestroyWindow(native->window);
    stopVideo();
    if (error) *error = reason;
    return nullptr;
  }
  if (!scaledBecause.empty()) {
    int shownWidth = 0, shownHeight = 0;
    SDL_GL_GetDrawableSize(native->window, &shownWidth, &shownHeight);
    krv::log("%s: the show is drawn at %dx%d and scaled to the desktop's %dx%d\n", scaledBecause.c_str(), width,
             height, shownWidth, shownHeight);
  }
  int frameWidth = placement.frameWidth, frameHeight = placement.frameHeight;
  if (!scaledBecause.empty()) {
    frameWidth = width;
    frameHeight = height;
  }
  native->drawable = std::make_unique<SdlDrawable>(native->window, frameWidth, frameHeight);
  std::unique_ptr<Window> window(new Window(std::move(native)));
  window->procedure_ = std::move(procedure);
  {
    std::lock_guard<std::mutex> guard(windowsLock());
    openWindows().push_back(window.get());
  }
  window->sendMessage(WM_CREATE);
  return window;
}

Window::Window(std::unique_ptr<Native> native) : native_(std::move(native)), id_(SDL_GetWindowID(native_->window)) {}

Window::~Window() {
  {
    std::lock_guard<std::mutex> guard(windowsLock());
    auto& windows = openWindows();
    windows.erase(std::find(windows.begin(), windows.end(), this));
  }
  discardMessages(this);
  native_->drawable.reset();  // its contexts go before the window
  SDL_DestroyWindow(native_->window);
  stopVideo();
}

HDC Window::deviceContext() const { return native_->drawable.get(); }

int Window::width() const {
  int w = 0;
  SDL_GetWindowSize(native_->window, &w, nullptr);
  return w;
}

int Window::height() const {
  int h = 0;
  SDL_GetWindowSize(native_->window, nullptr, &h);
  return h;
}

bool Window::presentsScaled() const { return native_->drawable->scaled(); }

bool Window::readScreen(std::vector<uint8_t>& pixels, int& width, int& height) const {
  return readX11Window(native_->window, pixels, width, height);
}

bool Window::isFullScreen() const { return (SDL_GetWindowFlags(native_->window) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::restoreDisplayMode() { SDL_SetWindowFullscreen(native_->window, 0); }

intptr_t Window::sendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (procedure_) return procedure_(*this, message, wParam, lParam);
  return defWindowProc(*this, message, wParam, lParam);
}

void Window::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  discardMessages(this);
  sendMessage(WM_DESTROY);
  // Hiding a full-screen window would give the desktop mode back at once;
  // the mode change is undone only by restoreDisplayMode or deletion, so
  // that the owner decides when (after the music has stopped).
  if (!isFullScreen()) SDL_HideWindow(native_->window);
}

void showCursor(bool visible) {
  // Without video running there is no cursor of ours to show or hide.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool cursorShown() { return !SDL_WasInit(SDL_INIT_VIDEO) || SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

std::vector<DisplayMode> displayModes() {
  std::vector<DisplayMode> modes;
  std::string error;
  if (!startVideo(error)) return modes;
  int count = SDL_GetNumDisplayModes(kFirstDisplay);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(kFirstDisplay, i, &mode) == 0) modes.push_back(fromSdl(mode));
  }
  stopVideo();
  return modes;
}

}  // namespace platform

int desktopColorBits() {
  constexpr int kHeadlessBits = 32;
  if (int bits = platform::desktopBitsOverride.load()) return bits;
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(platform::kFirstDisplay, &mode) == 0) {
    return platform::storedBitsPerPixel(mode.format);
  }
  return kHeadlessBits;
}

void overrideDesktopColorBits(int bits) { platform::desktopBitsOverride.store(bits); }
