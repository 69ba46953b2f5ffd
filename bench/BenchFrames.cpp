/*
 * Implements the shared benchmark helpers: a solid quad that fills the viewport, and a
 * steady-clock loop that counts frames until the requested time has passed.
 */
#include "bench/BenchFrames.h"

#include <chrono>

#include "render/GL.h"
#include "render/RenderStateCache.h"

namespace benchframes {

void drawFullScreenQuad() {
  renderStateCache->setMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(0.3f, 0.5f, 0.7f, 1.0f);
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(-1.0f, 1.0f, 0.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glEnd();
}

FrameTiming timeFrames(double seconds, int warmUpFrames, const std::function<void(long)>& frame) {
  using Clock = std::chrono::steady_clock;
  // Counts on through the warm-up, so with 5 warm-up frames the first timed call gets 5.
  long next = 0;
  while (next < warmUpFrames) frame(next++);
  FrameTiming timing;
  const Clock::time_point start = Clock::now();
  // A do-while, so frames is at least one and microsecondsPerFrame never divides by zero frames.
  do {
    frame(next++);
    ++timing.frames;
    timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (timing.seconds < seconds);
  return timing;
}

}  // namespace benchframes
