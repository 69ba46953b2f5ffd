// Counting a shadow volume into the stencil buffer.
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "render/ShadowVolume.h"

namespace krv {

namespace {

// The vertex pointer hands positions().data() to GL as tightly packed xyz floats, which holds only
// while Vector3 has no padding.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "volume positions are drawn as a packed float array");
constexpr GLsizei kPositionStride = 3 * sizeof(float);  // bytes

void drawQuads(const ShadowVolume& volume) {
  const GLsizei count = GLsizei(volume.indices().size());
  // The ranged call promises that every index lies in 0..vertexCount - 1, which build keeps, since
  // its largest index is 2e - 1.
  if (has_EXT_draw_range_elements && glDrawRangeElementsEXT != nullptr) {
    glDrawRangeElementsEXT(GL_QUADS, 0, volume.vertexCount() - 1, count, GL_UNSIGNED_INT, volume.indices().data());
  } else {
    glDrawElements(GL_QUADS, count, GL_UNSIGNED_INT, volume.indices().data());
  }
}

}  // namespace

void beginShadowVolumes() {
  RenderStateCache& cache = *renderStateCache;
  cache.setColorMask(false, false, false, false);
  cache.setDepthMask(false);
  cache.setDepthFunc(GL_LESS);
  cache.setCullFace(true);
  cache.setStencilTest(true);
  cache.setStencilMask(kAllStencilBits);
  // Every fragment passes the stencil test, so only its depth result chooses between keeping the
  // value and counting it.
  cache.setStencilFunc(GL_ALWAYS, 0, 0);
  cache.setVertexArray(true);
}

void countShadowVolume(const ShadowVolume& volume) {
  if (volume.quadCount() == 0) return;
  RenderStateCache& cache = *renderStateCache;
  // Sides facing the viewer first: with the frame's clockwise front faces
  // and the quads' winding they are the culled-as-back ones.
  cache.setCullFaceMode(GL_FRONT);
  // Counts only where the depth test passes too: z-pass.
  cache.setStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  cache.vertexPointer(3, GL_FLOAT, kPositionStride, volume.positions().data());
  // Locking lets the driver reuse the same vertices across both draws, which is why the unlock
  // waits until after the second one.
  const bool lock = has_EXT_compiled_vertex_array && glLockArraysEXT != nullptr && glUnlockArraysEXT != nullptr;
  if (lock) glLockArraysEXT(0, GLsizei(volume.vertexCount()));
  drawQuads(volume);

  // Now the other winding: the sides facing away from the viewer, each decrementing where it
  // passes the depth test.
  cache.setCullFaceMode(GL_BACK);
  cache.setStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
  drawQuads(volume);

  if (lock) glUnlockArraysEXT();
}

void endShadowVolumes() {
  RenderStateCache& cache = *renderStateCache;
  cache.setVertexArray(false);
  // Puts back the frame's constants, not whatever was set before begin, so a begin/end pair
  // assumes it started from the frame state.
  cache.setDepthFunc(kFrameDepthFunc);
  cache.setDepthMask(true);
  cache.setCullFaceMode(kFrameCullFace);
  cache.setColorMask(true, true, true, true);
  cache.setStencilTest(false);
}

void drawShadowVolume(const ShadowVolume& volume) {
  // An empty volume skips begin and end as well, leaving the render state untouched.
  if (volume.quadCount() == 0) return;
  beginShadowVolumes();
  countShadowVolume(volume);
  endShadowVolumes();
}

}  // namespace krv
