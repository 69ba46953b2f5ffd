#pragma once
// Meshes for the shadow tests, built in code: boxes (closed or without their
// top) and single quads, wound so their face normals point outwards, then
// processed as the show processes its shadow meshes (adjacency and normals).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "render/MeshPrimitive.h"
#include "render/RobustMesh.h"

namespace shadowtest {

struct MeshData {
  std::vector<Vector3> positions;
  std::vector<int32_t> triangles;  // 3 per triangle
};

// The quad a, b, c, d (a loop) as triangles (a, b, c) and (a, c, d), wound
// so that their normal has a positive dot product with `outward`.
void addQuad(MeshData& data, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
             const Vector3& outward);
// An axis-aligned box with 8 shared corners and its faces wound outwards;
// without its +y face when `top` is false.
void addBox(MeshData& data, const Vector3& min, const Vector3& max, bool top = true);

// The mesh of `data` (one material slot), processed with adjacency and
// normals.
std::unique_ptr<krv::RobustMesh> makeMesh(const MeshData& data);
// A drawable mesh of `data` with its pieces, processed the same way.
std::unique_ptr<MeshPrimitive> makePrimitive(const MeshData& data);

}  // namespace shadowtest
