// krv::RobustMesh: the processing steps run before a mesh is cut into pieces.
#include <algorithm>
#include <unordered_map>

#include "render/RobustMesh.h"

namespace krv {

void RobustMesh::process(uint8_t options) {
  // Unused positions are removed before any step that stores position indices, so the later steps
  // see the final numbering.
  if ((options & kKeepUnusedPositions) == 0) removeUnusedPositions();
  // Both removal steps reset the adjacency, so it is built only after them.
  removeDegenerateTriangles();
  if ((options & kBuildAdjacency) != 0) buildAdjacency();
  if ((options & kComputeNormals) != 0) {
    computeFaceNormals();
    computeCornerNormals();
    // The corner normals have already used the face normals, so dropping the face normals here
    // loses nothing those normals need.
    if ((options & kKeepFaceNormals) == 0) faceNormals.clear();
  }
  // Positions may have gone: the bounds follow what is left.
  computeBounds();
}

void RobustMesh::removeUnusedPositions() {
  // Each entry starts at -1 for unused, is set to 0 when any triangle uses that position, and then
  // becomes the position's new index. For example, with 4 positions and triangles using 0, 2 and
  // 3, the entries become {0, -1, 1, 2}.
  std::vector<int32_t> newIndex(positions.values.size(), -1);
  for (int32_t index : positions.triangles) {
    if (index >= 0 && size_t(index) < newIndex.size()) newIndex[size_t(index)] = 0;
  }
  std::vector<Vector3> kept;
  for (size_t i = 0; i < newIndex.size(); ++i) {
    if (newIndex[i] < 0) continue;
    newIndex[i] = int32_t(kept.size());
    kept.push_back(positions.values[i]);
  }
  // When nothing was dropped, the triangles and the adjacency are left untouched.
  if (kept.size() == positions.values.size()) return;
  positions.values = std::move(kept);
  for (int32_t& index : positions.triangles) {
    if (index >= 0 && size_t(index) < newIndex.size()) index = newIndex[size_t(index)];
  }
  // Only the position indices change, but the adjacency stores them, so it is dropped.
  adjacency.reset();
}

void RobustMesh::removeDegenerateTriangles() {
  const size_t count = triangleCount();
  const std::vector<int32_t>& p = positions.triangles;
  std::vector<bool> keep(count);
  size_t kept = 0;
  for (size_t t = 0; t < count; ++t) {
    const int32_t a = p[3 * t], b = p[3 * t + 1], c = p[3 * t + 2];
    // Only equal indices count as degenerate. A triangle with distinct indices whose positions
    // coincide is kept.
    keep[t] = a != b && b != c && c != a;
    if (keep[t]) ++kept;
  }
  if (kept == count) return;

  auto compactTriangles = [&](std::vector<int32_t>& list) {
    // Compacting in place works because `out` never passes `t`, so no triangle is overwritten
    // before it is read.
    if (list.size() != 3 * count) return;  // an absent channel stays absent
    size_t out = 0;
    for (size_t t = 0; t < count; ++t) {
      if (!keep[t]) continue;
      for (int k = 0; k < 3; ++k) list[3 * out + k] = list[3 * t + k];
      ++out;
    }
    list.resize(3 * out);
  };
  auto compactPerTriangle = [&](auto& list) {
    // This applies to per-triangle lists such as the material slots and the face normals, and an
    // empty face normal list is skipped.
    if (list.size() != count) return;
    size_t out = 0;
    for (size_t t = 0; t < count; ++t) {
      if (keep[t]) list[out++] = list[t];
    }
    list.resize(out);
  };
  compactTriangles(positions.triangles);
  compactTriangles(normals.triangles);
  compactTriangles(colours.triangles);
  for (MeshChannel<Vector2>& channel : texCoords) compactTriangles(channel.triangles);
  compactPerTriangle(materials);
  compactPerTriangle(faceNormals);
  // The triangle numbers have shifted, so the adjacency would point at the wrong triangles.
  adjacency.reset();
}

void RobustMesh::buildAdjacency() {
  const size_t count = triangleCount();
  auto result = std::make_unique<MeshAdjacency>();
  result->triangleEdges.resize(count);
  result->neighbours.resize(count);
  // The key puts the lower index in the high 32 bits, so sides 5→2 and 2→5 both map to the key (2
  // << 32) | 5.
  std::unordered_map<uint64_t, int32_t> edgeOf;  // (lower, higher) position pair -> edge
  edgeOf.reserve(count * 2);
  for (size_t t = 0; t < count; ++t) {
    for (int k = 0; k < 3; ++k) {
      const int32_t a = positions.triangles[3 * t + size_t(k)];
      const int32_t b = positions.triangles[3 * t + size_t((k + 1) % 3)];
      if (a == b) {
        // A side whose two corners are the same position gets no edge. This still matters when the
        // method is called without `removeDegenerateTriangles` first, as `ShadowCaster` does.
        result->triangleEdges[t][size_t(k)] = -1;
        continue;
      }
      const uint64_t key = (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
      auto [it, added] = edgeOf.emplace(key, int32_t(result->edges.size()));
      // `v0` and `v1` keep the direction of the first triangle that uses the edge, and `forward`
      // records whether each later triangle runs the same way.
      if (added) result->edges.push_back(MeshEdge{a, b, {}});
      MeshEdge& edge = result->edges[size_t(it->second)];
      edge.uses.push_back(EdgeUse{int32_t(t), edge.v0 == a});
      result->triangleEdges[t][size_t(k)] = it->second;
    }
  }
  for (size_t t = 0; t < count; ++t) {
    for (int k = 0; k < 3; ++k) {
      // The uses of an edge are in ascending triangle order, so this picks the lowest-numbered
      // other triangle. An edge shared by more than two triangles records only that one triangle,
      // and a boundary edge gives -1.
      int32_t neighbour = -1;
      const int32_t e = result->triangleEdges[t][size_t(k)];
      if (e >= 0) {
        for (const EdgeUse& use : result->edges[size_t(e)].uses) {
          if (use.triangle != int32_t(t)) {
            neighbour = use.triangle;
            break;
          }
        }
      }
      result->neighbours[t][size_t(k)] = neighbour;
    }
  }
  // Any previous adjacency is replaced only once the new one is complete.
  adjacency = std::move(result);
}

void RobustMesh::computeFaceNormals() {
  const size_t count = triangleCount();
  faceNormals.assign(count, Vector3{});
  for (size_t t = 0; t < count; ++t) {
    const Vector3& p0 = positions.values[size_t(positions.triangles[3 * t])];
    const Vector3& p1 = positions.values[size_t(positions.triangles[3 * t + 1])];
    const Vector3& p2 = positions.values[size_t(positions.triangles[3 * t + 2])];
    // The normal's sign follows the corner order p0, p1, p2.
    faceNormals[t] = normalize(cross(p1 - p0, p2 - p0));
  }
}

void RobustMesh::computeCornerNormals() {
  const size_t count = triangleCount();
  // Face normals that match the triangle count are reused, and stale ones are recomputed.
  if (faceNormals.size() != count) computeFaceNormals();

  // The triangles around each position, each once (compressed rows).
  const size_t positionCount = positions.values.size();
  // These are compressed rows. The count of triangles around position p is placed at p+1, and the
  // prefix sum below turns the counts into row starts. For example, counts {0, 2, 1} become {0, 2,
  // 3}, so position 0 owns `around[0..2)`.
  std::vector<uint32_t> start(positionCount + 1, 0);
  for (size_t t = 0; t < count; ++t) {
    for (int k = 0; k < 3; ++k) {
      const int32_t p = positions.triangles[3 * t + size_t(k)];
      // A triangle using one position twice is counted there once.
      bool repeat = false;
      for (int j = 0; j < k; ++j) repeat = repeat || positions.triangles[3 * t + size_t(j)] == p;
      if (!repeat) ++start[size_t(p) + 1];
    }
  }
  for (size_t i = 0; i < positionCount; ++i) start[i + 1] += start[i];
  std::vector<uint32_t> around(start.back());
  // `fill` is a write cursor for each row, starting at that row's start.
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t t = 0; t < count; ++t) {
    for (int k = 0; k < 3; ++k) {
      const int32_t p = positions.triangles[3 * t + size_t(k)];
      bool repeat = false;
      for (int j = 0; j < k; ++j) repeat = repeat || positions.triangles[3 * t + size_t(j)] == p;
      if (!repeat) around[fill[size_t(p)]++] = uint32_t(t);
    }
  }

  // Every corner gets its own normal, and the index list is the identity, so the normal channel
  // holds 3 values per triangle.
  normals.values.assign(3 * count, Vector3{});
  normals.triangles.resize(3 * count);
  for (size_t t = 0; t < count; ++t) {
    const Vector3& own = faceNormals[t];
    for (int k = 0; k < 3; ++k) {
      const size_t p = size_t(positions.triangles[3 * t + size_t(k)]);
      Vector3 sum = own;
      for (uint32_t i = start[p]; i < start[p + 1]; ++i) {
        const uint32_t other = around[i];
        // The triangle's own normal is added once, through `sum = own`. The others are tested
        // against that own normal, not the running sum, so a face at 45° (dot about 0.71) is
        // blended in and one at 90° (dot 0) is not.
        if (other != t && dot(faceNormals[other], own) > kSmoothingThreshold) sum += faceNormals[other];
      }
      normals.values[3 * t + size_t(k)] = normalize(sum);
      normals.triangles[3 * t + size_t(k)] = int32_t(3 * t + size_t(k));
    }
  }
}

}  // namespace krv
