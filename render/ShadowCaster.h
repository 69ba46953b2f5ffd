#pragma once
// The silhouette of a mesh as seen from a light point, for stencil shadow
// volumes. A caster belongs to one krv::RobustMesh with its edge adjacency;
// at set-up it marks the edges that can never be on a silhouette (every
// triangle on them lies in the same plane direction), then each frame it
// finds the edges between triangles that face the light and triangles that
// do not, plus the light-facing boundary edges of open meshes.
//
// Needs no OpenGL: the volume is built by krv::ShadowVolume and drawn by
// drawShadowVolume (render/ShadowVolume.h).

#include <cstdint>
#include <vector>

#include "core/Vector.h"

namespace krv {

class RobustMesh;

// One silhouette edge: its two position indices as the mesh's edge list
// gives them, and which way the light-facing triangle beside it runs.
struct SilhouetteEdge {
  int32_t v0;
  int32_t v1;
  // True when the light-facing triangle runs along the edge from v0 to v1.
  bool forward;

  bool operator==(const SilhouetteEdge&) const = default;
};

class ShadowCaster {
 public:
  // Builds the mesh's edge adjacency when it has none yet, computes the face
  // planes and the never-silhouette flags. The mesh must outlive the caster
  // and keep its positions and triangles unchanged.
  explicit ShadowCaster(RobustMesh& mesh);

  // Replaces the silhouette by the one seen from `light`, a point in the
  // mesh's own space. A triangle faces the light when the light lies
  // strictly on the side its normal points to.
  void computeSilhouette(const Vector3& light);

  const std::vector<SilhouetteEdge>& silhouette() const { return silhouette_; }
  // One flag per edge of the mesh's edge list.
  const std::vector<bool>& neverSilhouette() const { return neverSilhouette_; }
  const RobustMesh& mesh() const { return *mesh_; }

 private:
  // The plane of each triangle: its unit face normal and the constant that
  // puts its first corner on it.
  struct FacePlane {
    Vector3 normal;
    float d;
  };

  RobustMesh* mesh_;  // not owned: the mesh primitive's
  std::vector<FacePlane> planes_;        // one per triangle
  std::vector<bool> neverSilhouette_;    // one per edge
  std::vector<uint8_t> facing_;          // one per triangle, this frame's
  std::vector<SilhouetteEdge> silhouette_;
};

}  // namespace krv
