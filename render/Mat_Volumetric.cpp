// The glowing light volume: thickness in the alpha channel, then colour in
// proportion to it.
#include "render/Mat_Volumetric.h"

#include <cmath>
#include <cstring>

#include "core/Matrix44.h"
#include "render/Camera.h"
#include "render/GL.h"
#include "render/MeshPiece.h"
#include "render/RenderStateCache.h"

namespace krv {

namespace {

constexpr GLsizei kVec3Stride = 3 * sizeof(float);  // bytes
constexpr float kFullByte = 255.0f;
// The alpha byte of a packed colour (bytes in memory R, G, B, A).
constexpr int kAlphaByte = 3;

// 0..1, with NaN taken as 0.
float unitClamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

bool Mat_Volumetric::blendEquationAvailable() { return RenderStateCache::blendEquationAvailable(); }

void Mat_Volumetric::apply(const Camera& camera, const MeshPiece& piece) {
  if (!RenderStateCache::blendEquationAvailable()) return;
  if (piece.vertexCount == 0 || piece.triangleCount == 0 || !pieceArraysMatch(piece)) return;

  // 1. The view depth of every vertex: the fourth row of projection x view.
  const Matrix44 m = camera.projectionMatrix() * camera.viewMatrix();
  std::vector<float> depth(piece.vertexCount);
  float wMin = 0.0f;
  float wMax = 0.0f;
  for (uint32_t i = 0; i < piece.vertexCount; ++i) {
    const float* p = &piece.positions[size_t{3} * i];
    const float w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    depth[i] = w;
    if (i == 0 || w < wMin) wMin = w;
    if (i == 0 || w > wMax) wMax = w;
  }
  const float range = wMax - wMin;  // world units
  // A volume with no depth (or with positions that are not numbers) has no
  // thickness to show; the divisions below need a positive range.
  if (!(range > 0.0f) || !std::isfinite(range)) return;

  // 2. The depth as a grey level, 0 at the nearest vertex, 255 at the farthest.
  std::vector<uint32_t> colours(piece.vertexCount);
  for (uint32_t i = 0; i < piece.vertexCount; ++i) {
    float level = 1.0f - (wMax - depth[i]) / range;
    if (piece.hasColours()) {
      uint8_t bytes[4];
      std::memcpy(bytes, &piece.colours[i], sizeof bytes);
      level *= bytes[kAlphaByte] / kFullByte;
    }
    const uint8_t v = static_cast<uint8_t>(kFullByte * unitClamp(level));
    const uint8_t all[4] = {v, v, v, v};
    std::memcpy(&colours[i], all, sizeof all);
  }

  // 3. Alpha writes only, no depth writes, no texturing.
  RenderStateCache& cache = *renderStateCache;
  cache.setCullFace(true);
  cache.setFrontFace(GL_CW);
  cache.setColorMask(false, false, false, true);
  cache.setDepthMask(false);
  cache.setBlend(false);
  cache.setTextureUnits(0);
  cache.setTexCoordArrays(0);
  cache.setNormalArray(false);
  cache.colorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
  cache.setColorArray(true);
  cache.vertexPointer(3, GL_FLOAT, kVec3Stride, piece.positions.data());
  cache.setVertexArray(true);
  const bool lock = has_EXT_compiled_vertex_array && glLockArraysEXT != nullptr && glUnlockArraysEXT != nullptr;
  if (lock) glLockArraysEXT(0, static_cast<GLsizei>(piece.vertexCount));

  // 4. Reaching behind the eye: the stencil remembers where front faces are.
  const bool behindEye = wMin < 0.0f;
  if (behindEye) {
    cache.setStencilTest(true);
    cache.setStencilMask(~0u);
    cache.setStencilFunc(GL_ALWAYS, 0, 0);
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
  }

  // 5. Back faces write their depth into alpha.
  cache.setCullFaceMode(GL_FRONT);
  drawMeshPiece(piece);

  // 6, 7. Front faces subtract theirs: alpha becomes the thickness.
  if (behindEye) cache.setStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  cache.setBlend(true);
  cache.setBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
  cache.setBlendFunc(GL_ONE, GL_ONE);
  cache.setCullFaceMode(GL_BACK);
  drawMeshPiece(piece);

  // 8. Where the front face lies behind the eye, subtract the eye's depth
  // instead (the back faces where no front face was drawn).
  if (behindEye) {
    cache.setStencilFunc(GL_EQUAL, 0, ~0u);
    cache.setStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    cache.setColorArray(false);
    cache.setCullFaceMode(GL_FRONT);
    glColor4f(0.0f, 0.0f, 0.0f, -wMin / range);
    drawMeshPiece(piece);
    cache.setCullFaceMode(GL_BACK);
    cache.setStencilTest(false);
  }

  // 9. Add the colour in proportion to the thickness left in alpha.
  cache.setColorMask(true, true, true, true);
  cache.setBlendEquation(GL_FUNC_ADD);
  cache.setBlendFunc(GL_DST_ALPHA, GL_ONE);
  cache.setColorArray(false);
  cache.setCullFaceMode(GL_FRONT);
  const float k = range * kGlowPerUnit;
  glColor4f(k * colour.x, k * colour.y, k * colour.z, 0.0f);
  drawMeshPiece(piece);

  // 10. Back to the frame state.
  cache.setCullFaceMode(GL_BACK);
  cache.setDepthMask(true);
  if (lock) glUnlockArraysEXT();
  cache.setVertexArray(false);
  cache.setBlend(false);
}

}  // namespace krv
