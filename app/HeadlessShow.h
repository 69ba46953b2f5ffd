#pragma once
// The show without a display: the engine's device on an off-screen 800x600
// surface, the script built, and frames drawn at show times chosen by the
// caller (a test, a benchmark, the capture), not by the clock. Background
// scene loads are awaited before each frame, so a frame depends only on its
// show time. Plays no sound. One at a time per process: it owns the
// process-wide device, stocks and timeline while it lives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class HeadlessSurface;
}

namespace krv {

class HeadlessShow {
 public:
  // The size of every frame it draws.
  static constexpr int kWidth = 800;   // pixels
  static constexpr int kHeight = 600;  // pixels

  // Opens the surface and the device and builds the show with the
  // background flag. Null, with the reason in `error`, when no headless
  // OpenGL or no usable device can be had.
  static std::unique_ptr<HeadlessShow> open(bool backgroundLoading, std::string* error = nullptr);
  // Empties the timeline, the brushes and the stocks, then closes the device.
  ~HeadlessShow();
  HeadlessShow(const HeadlessShow&) = delete;
  HeadlessShow& operator=(const HeadlessShow&) = delete;

  // Draws the frame at `showTime` (seconds, not before the previous frame's)
  // as the frame loop does, after every event up to that time has fired and
  // every scene load it started has ended.
  void drawFrame(float showTime);
  // Waits until the renderer has finished the frame just drawn. Reading it
  // back waits as well; a caller that times its phases calls this first, so
  // the drawing is counted as drawing.
  void finishFrame() const;
  // The frame just drawn, RGB, rows from the top, kWidth x kHeight, into
  // `pixels` (whose memory a caller reading every frame keeps), or returned.
  void readFrame(std::vector<uint8_t>& pixels) const;
  std::vector<uint8_t> readFrame() const;

 private:
  HeadlessShow() = default;

  std::unique_ptr<platform::HeadlessSurface> surface_;  // owned
};

}  // namespace krv
