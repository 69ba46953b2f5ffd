#include "render/FrameState.h"

#include "render/Camera.h"
#include "render/RenderStateCache.h"

namespace krv {

void setFrameState() {
  setFrameStateKeepingStencil();
  renderStateCache->setStencilTest(false);
}

void setFrameCullingAndDepthTest() {
  RenderStateCache& cache = *renderStateCache;
  cache.setCullFace(true);
  cache.setCullFaceMode(kFrameCullFace);
  cache.setFrontFace(kFrameFrontFace);
  cache.setDepthTest(true);
  cache.setDepthFunc(kFrameDepthFunc);
}

void setFrameStateKeepingStencil() {
  setFrameCullingAndDepthTest();
  RenderStateCache& cache = *renderStateCache;
  cache.setDepthMask(true);
  cache.setBlend(false);
  cache.setAlphaTest(false);
  cache.setColorMask(true, true, true, true);
}

void resetFrameState() {
  // Sent whatever the cache believed, so that raw calls of the frame before
  // (or a new context) cannot leave the cache and OpenGL disagreeing.
  renderStateCache->forgetServerState();
  setFrameState();
  // The clear honours the write masks.
  renderStateCache->setStencilMask(kAllStencilBits);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void loadCameraMatrices(const Camera& camera) {
  renderStateCache->setMatrixMode(GL_PROJECTION);
  glLoadMatrixf(camera.projectionMatrix().data());
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(camera.viewMatrix().data());
}

}  // namespace krv
