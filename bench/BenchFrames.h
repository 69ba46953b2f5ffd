#pragma once
// What the headless frame benchmarks share: a reference frame that the
// software renderer really draws, and a timing loop with warm-up frames.

#include <functional>

namespace benchframes {

// One flat quad over the whole viewport with identity matrices, clockwise on
// screen (front facing for the frame's clockwise front faces). After a clear,
// the reference frame: a clear with nothing drawn after it is merged away on
// a pbuffer, so it measures nothing.
void drawFullScreenQuad();

struct FrameTiming {
  long frames = 0;
  double seconds = 0.0;
  double framesPerSecond() const { return double(frames) / seconds; }
  double microsecondsPerFrame() const { return 1.0e6 * seconds / double(frames); }
};

// Calls `frame` with 0, 1, 2 and on: `warmUpFrames` untimed, then timed
// until about `seconds` have passed (at least one frame).
FrameTiming timeFrames(double seconds, int warmUpFrames, const std::function<void(long)>& frame);

}  // namespace benchframes
