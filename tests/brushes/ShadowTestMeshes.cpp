/*
 * Builds test meshes by appending positions and triangle indices to a MeshData, then turns the
 * data into a RobustMesh. addBox builds each face through addQuad, which chooses the winding from
 * an outward vector, and vertex() lets faces reuse equal corners. makeMesh processes the mesh with
 * normals and adjacency itself, while makePrimitive hands an unprocessed mesh to a MeshPrimitive
 * whose rebuild applies the same options.
 */
#include "tests/brushes/ShadowTestMeshes.h"

#include <algorithm>

namespace shadowtest {

namespace {

constexpr uint8_t kShadowMeshOptions = krv::RobustMesh::kComputeNormals | krv::RobustMesh::kBuildAdjacency;

// The index of `p` in the data, added when new: boxes share their corners.
int32_t vertex(MeshData& data, const Vector3& p) {
  // Linear search with exact equality, so only identical positions merge into one index.
  const auto found = std::find(data.positions.begin(), data.positions.end(), p);
  if (found != data.positions.end()) return int32_t(found - data.positions.begin());
  data.positions.push_back(p);
  return int32_t(data.positions.size() - 1);
}

float component(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

void addQuad(MeshData& data, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
             const Vector3& outward) {
  // Flips when the normal of (a, b, c) opposes `outward`: for a=(-1,-1,0), b=(1,-1,0), c=(1,1,0),
  // the cross is (0,0,4), so outward +z keeps the order.
  const bool flip = dot(cross(b - a, c - a), outward) < 0.0f;
  const int32_t ia = vertex(data, a), ib = vertex(data, b), ic = vertex(data, c), id = vertex(data, d);
  if (flip) {
    data.triangles.insert(data.triangles.end(), {ia, ic, ib, ia, id, ic});
  } else {
    data.triangles.insert(data.triangles.end(), {ia, ib, ic, ia, ic, id});
  }
}

void addBox(MeshData& data, const Vector3& min, const Vector3& max, bool top) {
  const auto corner = [&](int axis, bool high, float u, float v) {
    // u and v run over the two other axes in order.
    float p[3];
    p[axis] = high ? component(max, axis) : component(min, axis);
    // The other two axes in cyclic order: for axis 1 (y), u runs over z and v over x.
    const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
    p[ua] = u < 0 ? component(min, ua) : component(max, ua);
    p[va] = v < 0 ? component(min, va) : component(max, va);
    return Vector3{p[0], p[1], p[2]};
  };
  for (int axis = 0; axis < 3; ++axis) {
    for (bool high : {false, true}) {
      // Skips only the +y face, leaving its four edges as open boundary.
      if (!top && axis == 1 && high) continue;
      float n[3] = {0, 0, 0};
      n[axis] = high ? 1.0f : -1.0f;
      addQuad(data, corner(axis, high, -1, -1), corner(axis, high, 1, -1), corner(axis, high, 1, 1),
              corner(axis, high, -1, 1), Vector3{n[0], n[1], n[2]});
    }
  }
}

std::unique_ptr<krv::RobustMesh> makeMesh(const MeshData& data) {
  auto mesh = std::make_unique<krv::RobustMesh>();
  // Every triangle gets slot 0 of a single material slot.
  mesh->setPositions(data.positions, data.triangles, std::vector<int32_t>(data.triangles.size() / 3, 0), 1);
  mesh->process(kShadowMeshOptions);
  return mesh;
}

std::unique_ptr<MeshPrimitive> makePrimitive(const MeshData& data) {
  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(data.positions, data.triangles, std::vector<int32_t>(data.triangles.size() / 3, 0), 1);
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->rebuild(true, kShadowMeshOptions);
  return primitive;
}

}  // namespace shadowtest
