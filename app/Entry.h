#pragma once
// The show program's entry: disclaimer, display mode and window, OpenGL
// device, loading screen, music and show script, the frame loop, and the
// orderly shutdown on Escape.

#include <cstdint>
#include <functional>

#include "app/EntryOptions.h"

namespace platform {
class Window;
struct DisplayMode;
}  // namespace platform

namespace krv {

// Results of the entry.
inline constexpr int kEntryCancelled = 0;
inline constexpr int kEntryFailed = -1;
inline constexpr int kEntryFinished = 1;
// The log file of the options cannot be opened; nothing was started.
inline constexpr int kEntryLogFailed = -2;

// Observers for tests and tools; the program itself passes none.
struct EntryHooks {
  // The display mode about to be requested (never called for a window on
  // the desktop, which changes no display mode).
  std::function<void(const platform::DisplayMode& mode)> displayModeRequested;
  // Called after each frame is presented, with the frame's number (from 0)
  // and show time (seconds). Tests post keys from here.
  std::function<void(uint64_t frame, float showTime)> framePresented;
  // Called once the loading picture has been presented, with the show's
  // context current.
  std::function<void()> loadingScreenShown;
  // Called during shutdown right before the desktop display mode comes back.
  std::function<void()> restoringDisplay;
};

// Runs the whole program and returns its result: 0 when the disclaimer is
// cancelled, -1 after a start-up failure message, 1 after the show ends,
// kEntryLogFailed when the log file cannot be opened. The default options
// are the show's own: the disclaimer asked, full screen, no log.
int windroseMain(const EntryHooks& hooks = {}, const EntryOptions& options = {});

// The show's window while the entry runs; null otherwise.
platform::Window* showWindow();

// Milliseconds from `start` to `now` on the wrapping 32-bit millisecond
// counter.
uint32_t elapsedMilliseconds(uint32_t start, uint32_t now);

}  // namespace krv
