#include "render/ShadowCaster.h"

#include "render/RobustMesh.h"

namespace krv {

ShadowCaster::ShadowCaster(RobustMesh& mesh) : mesh_(&mesh) {
  if (!mesh.adjacency) mesh.buildAdjacency();

  // The face normals are computed here rather than taken from the mesh: the
  // meshes are usually processed without keeping them.
  const std::vector<Vector3>& p = mesh.positions.values;
  const std::vector<int32_t>& corners = mesh.positions.triangles;
  const size_t triangles = mesh.triangleCount();
  planes_.resize(triangles);
  for (size_t t = 0; t < triangles; ++t) {
    const Vector3& p0 = p[size_t(corners[3 * t])];
    const Vector3& p1 = p[size_t(corners[3 * t + 1])];
    const Vector3& p2 = p[size_t(corners[3 * t + 2])];
    const Vector3 normal = normalize(cross(p1 - p0, p2 - p0));
    planes_[t] = FacePlane{normal, -dot(normal, p0)};
  }
  facing_.assign(triangles, 0);

  // An edge whose triangles all share the first one's normal exactly can
  // never separate a lit triangle from an unlit one.
  const std::vector<MeshEdge>& edges = mesh.adjacency->edges;
  neverSilhouette_.assign(edges.size(), false);
  for (size_t e = 0; e < edges.size(); ++e) {
    const std::vector<EdgeUse>& uses = edges[e].uses;
    if (uses.size() < 2) continue;
    const Vector3& first = planes_[size_t(uses[0].triangle)].normal;
    bool flat = true;
    for (size_t u = 1; u < uses.size() && flat; ++u) {
      flat = dot(planes_[size_t(uses[u].triangle)].normal, first) == 1.0f;
    }
    neverSilhouette_[e] = flat;
  }
}

void ShadowCaster::computeSilhouette(const Vector3& light) {
  for (size_t t = 0; t < planes_.size(); ++t) {
    facing_[t] = dot(planes_[t].normal, light) + planes_[t].d > 0.0f ? 1 : 0;
  }

  silhouette_.clear();
  const std::vector<MeshEdge>& edges = mesh_->adjacency->edges;
  for (size_t e = 0; e < edges.size(); ++e) {
    if (neverSilhouette_[e]) continue;
    const MeshEdge& edge = edges[e];
    size_t lit = 0;
    bool forward = false;
    for (const EdgeUse& use : edge.uses) {
      if (facing_[size_t(use.triangle)] == 0) continue;
      ++lit;
      forward = use.forward;  // the last light-facing use decides
    }
    // A boundary edge counts when its one triangle faces the light; a shared
    // edge when its triangles disagree.
    const bool onSilhouette = edge.uses.size() == 1 ? lit == 1 : lit != 0 && lit != edge.uses.size();
    if (onSilhouette) silhouette_.push_back(SilhouetteEdge{edge.v0, edge.v1, forward});
  }
}

}  // namespace krv
