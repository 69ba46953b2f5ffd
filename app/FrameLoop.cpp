/*
 * Draws one show frame: the viewport covers the render size, the frame state is reset, the
 * timeline advances, the brushes draw, and the buffers swap.
 */
#include "app/FrameLoop.h"

#include "render/FrameState.h"
#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "render/RenderSize.h"
#include "show/ActiveBrushes.h"
#include "show/TimeLine.h"

namespace krv {

void drawFrame(float showTime) {
  glViewport(0, 0, renderWidth, renderHeight);
  // Reset each frame, so every brush starts from the same state.
  resetFrameState();
  timeLine().advance(showTime);
  activeBrushes().render(showTime);
  renderDevice->swapBuffers();
}

}  // namespace krv
