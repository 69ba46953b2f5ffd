#include "app/Entry.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/FrameLoop.h"
#include "app/Music.h"
#include "app/ShowDevice.h"
#include "app/ShowScript.h"
#include "app/ShowSeek.h"
#include "brushes/BrushBackdrop.h"
#include "core/Log.h"
#include "platform/ContentFolder.h"
#include "platform/FrameMemory.h"
#include "platform/Ini.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "render/GL.h"
#include "render/GLBinding.h"
#include "render/KV_3Ddevice.h"
#include "show/ActiveBrushes.h"
#include "show/BitmapStock.h"
#include "show/Events.h"
#include "show/TimeLine.h"

namespace krv {
namespace {

constexpr const char* kWindowName = "ZUDAV";
constexpr const char* kErrorCaption = "Windrose";
constexpr const char* kIniFrequencyKey = "Freq";
constexpr int kDefaultFrequency = 60;  // Hz
constexpr int kModeWidth = 800;        // pixels
constexpr int kModeHeight = 600;       // pixels
constexpr int kModeBits = 32;          // bits per pixel
constexpr const char* kLoadingPicture = "demo\\loading.jpg";
constexpr const char* kLoadingModule = "demo\\_WIND11.xm";

constexpr const char* kDisclaimerCaption = "DISCLAIMER";
constexpr const char* kDisclaimerText =
    "Windrose, a real-time show by the Windrose crew, first shown at the Rose des Vents demo party in Brest, 2001.\n\n"
    "We have to warn you that this demo does require a big amount of system resources to run correctly. "
    "We encourage you to close every currently running application before starting the demo.\n\n"
    "This demo requires at least :\n"
    "\t- 400+MHz processor,\n"
    "\t- 32Mb graphics card with latest drivers (only tested on GeForce boards for now),\n"
    "\t- OpenGL 1.2.1 compliancy (at least ARB_multitexture),\n"
    "\t- 128Mb of RAM (more is recommanded under Win 9x/Me)";
constexpr const char* kWindowFailureText =
    "Unable to create a window or change display settings.\n"
    "Your system must be able to support 800x600x32 to run this demo, adjust Windrose.ini to change display "
    "frequency if needed !";
constexpr const char* kDeviceFailureText =
    "Your system must be able to support OpenGL at 800x600x32 with 24bit ZBuffer & 8bits StencilBuffer to run "
    "this demo !";
constexpr const char* kExtensionFailureText =
    "Your system must support the following OpenGL extensions to run this demo : \n"
    "\t- GL_ARB_multitexture\n"
    "\t- GL_ARB_imaging\n";

platform::Window* currentWindow = nullptr;  // not owned: windroseMain's

// A start-up failure says why on standard error as well as in its box, so a
// run without anyone to read the box still tells what went wrong.
void reportFailure(platform::Window* owner, const char* reason, const char* boxText) {
  std::fprintf(stderr, "windrose: %s\n", reason);
  std::fflush(stderr);
  log("Error !! %s\n\n", reason);
  platform::messageBox(owner, boxText, kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
}

// Escape, pressed or released, asks the window to close; closing destroys
// it, and its destruction ends the frame loop through the quit message.
intptr_t showWindowProcedure(platform::Window& window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case platform::WM_CREATE:
      return 0;
    case platform::WM_DESTROY:
      platform::postQuitMessage(0);
      return 0;
    case platform::WM_KEYDOWN:
    case platform::WM_KEYUP:
      if (wParam == platform::VK_ESCAPE) platform::postMessage(&window, platform::WM_CLOSE);
      return 0;
    case platform::WM_CLOSE:
      return platform::defWindowProc(window, message, wParam, lParam);
    default:
      return 0;
  }
}

// The picture on screen while the show is prepared, drawn once.
void showLoadingScreen(const EntryHooks& hooks) {
  bitmapStock().loadBackdrop(kLoadingPicture);
  new EvtActivateBrush(0.0f, new BrushBackdrop(kLoadingPicture));
  timeLine().rewind();
  // One frame at time 0, drawn as the frame loop draws: the timeline's
  // advance activates the brush, which draws from the frame state.
  drawFrame(0.0f);
  if (hooks.loadingScreenShown) hooks.loadingScreenShown();
  // The picture stays on screen: nothing is drawn until the show starts.
  timeLine().clear();
  bitmapStock().release(kLoadingPicture);
  activeBrushes().clear();
}

// Runs frames from show time `from` until the quit message arrives or the
// show time reaches `to` (when not negative). Seconds.
void runFrameLoop(uint32_t showStart, const EntryHooks& hooks, float from, float to) {
  for (uint64_t frame = 0;; ++frame) {
    // The show time is taken before the messages, so a frame draws the time
    // at which it started.
    const float showTime =
        from + static_cast<float>(elapsedMilliseconds(showStart, platform::milliseconds())) * 0.001f;
    if (to >= 0.0f && showTime >= to) return;

    platform::Message message;
    while (platform::peekMessage(message)) {
      if (message.message == platform::WM_QUIT) return;
      platform::translateMessage(message);
      platform::dispatchMessage(message);
    }

    drawFrame(showTime);
    if (hooks.framePresented) hooks.framePresented(frame, showTime);
  }
}

}  // namespace

uint32_t elapsedMilliseconds(uint32_t start, uint32_t now) {
  // After a wrap the count is one short of the true difference; the show
  // clock has always counted this way.
  return now >= start ? now - start : 4294967295u - start + now;
}

platform::Window* showWindow() { return currentWindow; }

int windroseMain(const EntryHooks& hooks, const EntryOptions& options) {
  // The log file opens first: a name that does not open stops the program
  // before anything shows. The sink goes before the program returns.
  std::string logError;
  const std::unique_ptr<LogRedirect> logRedirect = LogRedirect::open(options.logFile, logError);
  if (!logRedirect) {
    std::fprintf(stderr, "windrose: cannot open the log file %s: %s\n", options.logFile.c_str(), logError.c_str());
    std::fflush(stderr);
    return kEntryLogFailed;
  }
  // The program's own run moves into the show's content folder only now, so
  // that a relative log name belongs to the folder it was started from.
  std::string error;
  if (options.lookUpContent && !platform::enterShowContent(options.contentFolder, error)) {
    reportFailure(nullptr, error.c_str(), error.c_str());
    return kEntryFailed;
  }

  int answer = platform::IDYES;
  switch (options.answer) {
    case DisclaimerAnswer::kAsk:
      answer = platform::messageBox(nullptr, kDisclaimerText, kDisclaimerCaption,
                                    platform::MB_YESNOCANCEL | platform::MB_DEFBUTTON3);
      break;
    case DisclaimerAnswer::kYes: answer = platform::IDYES; break;
    case DisclaimerAnswer::kNo: answer = platform::IDNO; break;
  }
  if (answer == platform::IDCANCEL) return kEntryCancelled;
  const bool backgroundLoading = answer == platform::IDNO;

  const int frequency =
      platform::readIniInt(options.iniFile.c_str(), kEntryIniSection, kIniFrequencyKey, kDefaultFrequency);
  const platform::DisplayMode mode{kModeWidth, kModeHeight, kModeBits, frequency};
  std::unique_ptr<platform::Window> window;
  if (options.windowed) {
    log("The show runs in a %dx%d window, its %dx%d frame %s; scenes load %s\n", options.windowWidth,
        options.windowHeight, kModeWidth, kModeHeight,
        options.windowWidth == kModeWidth && options.windowHeight == kModeHeight ? "drawn directly"
                                                                                 : "scaled to fit",
        backgroundLoading ? "in the background" : "before the show");
    window = platform::Window::openShowWindow(kWindowName, options.windowWidth, options.windowHeight, mode,
                                              showWindowProcedure, &error);
  } else {
    log("The show runs full screen at %dx%dx%d, %d Hz; scenes load %s\n", mode.width, mode.height,
        mode.bitsPerPixel, mode.refreshRate, backgroundLoading ? "in the background" : "before the show");
    if (hooks.displayModeRequested) hooks.displayModeRequested(mode);
    window = platform::Window::openFullScreen(kWindowName, mode, showWindowProcedure, &error);
  }
  if (!window) {
    const std::string reason = "no window can be opened: " + (error.empty() ? std::string("unknown reason") : error);
    reportFailure(nullptr, reason.c_str(), kWindowFailureText);
    return kEntryFailed;
  }
  // The cursor stays over a window on the desktop, which the user may move
  // or close with it.
  if (!options.windowed) platform::showCursor(false);
  currentWindow = window.get();
  struct WindowReset {
    ~WindowReset() {
      currentWindow = nullptr;
      platform::showCursor(true);
    }
  } windowReset;

  if (!createShowDevice(window->deviceContext(), kModeWidth, kModeHeight, error)) {
    reportFailure(window.get(), error.c_str(), kDeviceFailureText);
    return kEntryFailed;
  }
  if (!has_ARB_multitexture) {
    window->restoreDisplayMode();
    reportFailure(window.get(), "the OpenGL driver does not offer GL_ARB_multitexture", kExtensionFailureText);
    destroyShowDevice();
    return kEntryFailed;
  }

  platform::keepFrameMemory();
  showLoadingScreen(hooks);

  initSound();
  playModule(kLoadingModule);
  buildShow(backgroundLoading);
  fadeOutModule();
  stopModule();
  timeLine().rewind();
  startStream(kShowStream);
  // A show started later replays everything before its start first.
  if (options.from > 0.0f) {
    log("The show starts at %.3f s\n", options.from);
    startShowAt(options.from);
  }

  runFrameLoop(platform::milliseconds(), hooks, options.from, options.to);

  stopModule();
  closeSound();
  // Whatever the show still holds goes while its context is current.
  releaseShow();
  destroyShowDevice();
  if (hooks.restoringDisplay) hooks.restoringDisplay();
  window->restoreDisplayMode();
  return kEntryFinished;
}

}  // namespace krv
