/*
 * Turns a silhouette into a volume without caps. The sorted, distinct vertex indices of its edges
 * number the volume's vertices, with the mesh positions first and their extrusions after. Each
 * edge then becomes one quad over those numbers.
 */
#include "render/ShadowVolume.h"

#include <algorithm>

namespace krv {

void ShadowVolume::build(const std::vector<SilhouetteEdge>& silhouette, const std::vector<Vector3>& positions,
                         const Vector3& light, float extrusion) {
  distinct_.clear();
  for (const SilhouetteEdge& edge : silhouette) {
    distinct_.push_back(edge.v0);
    distinct_.push_back(edge.v1);
  }
  std::sort(distinct_.begin(), distinct_.end());
  // Edges {3,7} and {7,2} leave 2, 3, 7, so e is 3.
  distinct_.erase(std::unique(distinct_.begin(), distinct_.end()), distinct_.end());
  const size_t e = distinct_.size();

  positions_.resize(2 * e);
  for (size_t i = 0; i < e; ++i) {
    const Vector3& v = positions[size_t(distinct_[i])];
    positions_[i] = v;
    // The copy lies on the ray from the light through v, at 1 + extrusion times v's distance from
    // the light.
    positions_[e + i] = v + (v - light) * extrusion;
  }

  const auto compact = [this](int32_t vertex) {
    return uint32_t(std::lower_bound(distinct_.begin(), distinct_.end(), vertex) - distinct_.begin());
  };
  const uint32_t extruded = uint32_t(e);  // the first extruded vertex
  indices_.resize(4 * silhouette.size());
  uint32_t* out = indices_.data();
  for (const SilhouetteEdge& edge : silhouette) {
    const uint32_t p = compact(edge.v0), q = compact(edge.v1);
    if (edge.forward) {
      out[0] = p, out[1] = q, out[2] = extruded + q, out[3] = extruded + p;
    } else {
      out[0] = q, out[1] = p, out[2] = extruded + p, out[3] = extruded + q;
    }
    out += 4;
  }
}

}  // namespace krv
