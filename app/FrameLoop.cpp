#include "app/FrameLoop.h"

#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "render/RenderSize.h"
#include "render/RenderStateCache.h"
#include "show/ActiveBrushes.h"
#include "show/TimeLine.h"

namespace krv {

void resetFrameState() {
  renderStateCache->setCullFace(true);
  renderStateCache->setCullFaceMode(GL_BACK);
  glFrontFace(GL_CW);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void drawFrame(float showTime) {
  glViewport(0, 0, renderWidth, renderHeight);
  resetFrameState();
  timeLine().advance(showTime);
  activeBrushes().render(showTime);
  renderDevice->swapBuffers();
}

}  // namespace krv
