#pragma once
// A shadow volume without caps: one quad per silhouette edge, from the edge
// to its copy pushed away from the light. Rebuilt for each object every
// frame from its caster's silhouette, then counted into the stencil buffer
// (z-pass: +1 where a side facing the viewer passes the depth test, -1 where
// a side facing away does), so that the surfaces inside a volume end with a
// non-zero stencil value.

#include <cstdint>
#include <vector>

#include "core/Vector.h"
#include "render/ShadowCaster.h"

namespace krv {

class ShadowVolume {
 public:
  // How far the far edge of a side lies from the light, as a multiple of
  // the vertex's own distance from it (not normalised: far vertices go
  // further).
  static constexpr float kExtrusion = 200.0f;

  // Replaces the volume by the one of `silhouette` (edges over `positions`)
  // seen from `light`, in the same space. Vertex i (i < e, the number of
  // distinct silhouette vertices, numbered in ascending position index) is a
  // mesh position; vertex e + i is its extrusion. Each quad runs along its
  // edge in the direction of the light-facing triangle beside it.
  void build(const std::vector<SilhouetteEdge>& silhouette, const std::vector<Vector3>& positions,
             const Vector3& light, float extrusion = kExtrusion);

  uint32_t vertexCount() const { return uint32_t(positions_.size()); }
  uint32_t quadCount() const { return uint32_t(indices_.size() / 4); }
  const std::vector<Vector3>& positions() const { return positions_; }
  const std::vector<uint32_t>& indices() const { return indices_; }  // 4 per quad

 private:
  std::vector<Vector3> positions_;
  std::vector<uint32_t> indices_;
  std::vector<int32_t> distinct_;  // sorted silhouette vertices, kept between builds
};

// Counts the volume into the stencil buffer in two passes (the sides facing
// the viewer incrementing, then those facing away decrementing), with colour
// and depth writes off, through the render state cache. Leaves the frame
// state (back faces culled, depth less-or-equal with writes, colour writes
// on) and the stencil test off. Draws through locked arrays and the ranged
// element call when the driver has them. An empty volume draws nothing.
void drawShadowVolume(const ShadowVolume& volume);

// The same for many volumes in a row: begin once, count each volume (under
// its own model-view), end once; the state shared by every volume is sent
// once instead of per volume. Nothing but counts may be drawn in between.
void beginShadowVolumes();
void countShadowVolume(const ShadowVolume& volume);
void endShadowVolumes();

}  // namespace krv
