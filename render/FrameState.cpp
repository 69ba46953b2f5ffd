#include "render/FrameState.h"

#include "render/RenderStateCache.h"

namespace krv {

void setFrameState() {
  renderStateCache->setCullFace(true);
  renderStateCache->setCullFaceMode(kFrameCullFace);
  glFrontFace(kFrameFrontFace);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(kFrameDepthFunc);
}

void resetFrameState() {
  setFrameState();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace krv
