// MeshPrimitive: cutting a mesh into pieces by material, then by size.
#include "render/MeshPrimitive_build.h"

#include <algorithm>
#include <numeric>

#include "core/RadixSort.h"
#include "geometry/TriangleStripBuilder.h"

namespace meshbuild {

namespace {

// Reads corner i from whichever list holds the piece's indices. uses32BitIndices decides which
// one, so the other list is never read.
uint32_t indexAt(const MeshPiece& piece, size_t i) {
  return piece.uses32BitIndices() ? piece.indices32[i] : piece.indices16[i];
}

// Fills the index list of the right width from 3 * triangleCount vertex
// numbers.
void setIndices(MeshPiece& piece, const std::vector<uint32_t>& indices) {
  // Both lists are cleared first so a refilled piece keeps no indices of the old width. The width
  // follows vertexCount, so vertexCount must be set before this call; below kIndex32Threshold each
  // value is narrowed to 16 bits.
  piece.indices16.clear();
  piece.indices32.clear();
  if (piece.vertexCount >= MeshPiece::kIndex32Threshold) {
    piece.indices32 = indices;
  } else {
    piece.indices16.assign(indices.begin(), indices.end());
  }
}

// Starts from a default AABox and grows it over the first vertexCount positions, so positions must
// already be filled. A piece without vertices keeps the default box.
void computeBox(MeshPiece& piece) {
  piece.box = AABox{};
  for (size_t v = 0; v < piece.vertexCount; ++v) {
    piece.box.extend({piece.positions[3 * v], piece.positions[3 * v + 1], piece.positions[3 * v + 2]});
  }
}

// Sizes the attribute arrays of `piece` for its vertex count, like `like`.
void sizeArrays(MeshPiece& piece, bool normals, bool colours, uint32_t sets) {
  // Every array is refilled with zeros, so earlier contents are lost. Normals and colours are left
  // empty when absent, and each of the `sets` coordinate channels gets two floats per vertex.
  const size_t v = piece.vertexCount;
  piece.positions.assign(3 * v, 0.0f);
  piece.normals.assign(normals ? 3 * v : 0, 0.0f);
  piece.colours.assign(colours ? v : 0, 0u);
  piece.texCoordSetCount = sets;
  piece.texCoords.assign(sets, std::vector<float>(2 * v, 0.0f));
}

// Copies vertex `from` of `src` to vertex `to` of `dst` (same layout).
void copyVertex(const MeshPiece& src, size_t from, MeshPiece& dst, size_t to) {
  // Both pieces must have the same optional arrays and channel count, as sizeArrays gives them in
  // extract; only src's flags are checked.
  std::copy_n(&src.positions[3 * from], 3, &dst.positions[3 * to]);
  if (src.hasNormals()) std::copy_n(&src.normals[3 * from], 3, &dst.normals[3 * to]);
  if (src.hasColours()) dst.colours[to] = src.colours[from];
  for (uint32_t s = 0; s < src.texCoordSetCount; ++s) {
    std::copy_n(&src.texCoords[s][2 * from], 2, &dst.texCoords[s][2 * to]);
  }
}

// The piece made of the listed triangles of `src`, vertices renumbered in
// order of first use.
MeshPiece extract(const MeshPiece& src, const std::vector<uint32_t>& triangles) {
  // -1 marks a source vertex not yet used by the listed triangles. Example: if the first triangle
  // has corners 7, 3, 7, the new numbers are 0, 1, 0 and order becomes [7, 3].
  std::vector<int64_t> newIndex(src.vertexCount, -1);
  std::vector<uint32_t> order;  // old vertex of each new one
  std::vector<uint32_t> indices;
  indices.reserve(3 * triangles.size());
  for (uint32_t t : triangles) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t old = indexAt(src, 3 * size_t(t) + size_t(k));
      if (newIndex[old] < 0) {
        newIndex[old] = int64_t(order.size());
        order.push_back(old);
      }
      indices.push_back(uint32_t(newIndex[old]));
    }
  }
  // The half holds only the vertices its triangles use. vertexCount and triangleCount are set
  // before sizeArrays and setIndices because both size by them.
  MeshPiece half;
  half.vertexCount = uint32_t(order.size());
  half.triangleCount = uint32_t(triangles.size());
  sizeArrays(half, src.hasNormals(), src.hasColours(), src.texCoordSetCount);
  for (size_t v = 0; v < order.size(); ++v) copyVertex(src, order[v], half, v);
  setIndices(half, indices);
  computeBox(half);
  return half;
}

// Orders a finished piece's 16-bit list for the vertex cache.
void finish(MeshPiece& piece) {
  // Pieces with 32-bit indices keep their order.
  if (piece.indices16.empty()) return;
  // Works on a copy so the piece keeps its list if the builder's output is rejected below.
  std::vector<uint16_t> ordered = piece.indices16;
  geometry::reorderTriangleList(ordered);
  // The builder returns every triangle exactly once; keep the input order
  // should it ever not.
  if (ordered.size() == piece.indices16.size()) piece.indices16 = std::move(ordered);
}

}  // namespace

// Builds one vertex per distinct combination of position, normal, colour and texture-coordinate
// indices, then groups triangles by material. Keys are numbered across the whole mesh, while each
// piece renumbers its own keys from zero.
std::vector<MeshPrimitive::Piece> splitByMaterial(const krv::RobustMesh& mesh) {
  std::vector<MeshPrimitive::Piece> pieces;
  const uint32_t triangleCount = mesh.triangleCount();
  if (triangleCount == 0) return pieces;
  const size_t cornerCount = 3 * size_t(triangleCount);

  // The index lists that make up a corner tuple, position first.
  std::vector<const std::vector<int32_t>*> lists{&mesh.positions.triangles};
  const bool hasNormals = mesh.normals.present();
  const bool hasColours = mesh.colours.present();
  if (hasNormals) lists.push_back(&mesh.normals.triangles);
  if (hasColours) lists.push_back(&mesh.colours.triangles);
  const uint32_t sets = std::min(mesh.texCoordChannelCount, krv::RobustMesh::kMaxTexCoordChannels);
  for (uint32_t s = 0; s < sets; ++s) {
    if (mesh.texCoords[s].present()) lists.push_back(&mesh.texCoords[s].triangles);
  }

  // 1. A key number per distinct corner tuple: its rank in tuple order.
  std::vector<uint32_t> corners(cornerCount);
  // Example with a position and a normal list: corners 0, 1, 2 with tuples (4,1), (4,1), (2,0)
  // sort to [2, 0, 1]. That gives key 0 to corner 2, key 1 to corners 0 and 1, and cornerOfKey =
  // [2, 0]. Equal tuples share a key whatever order sort leaves them in.
  std::iota(corners.begin(), corners.end(), 0u);
  auto less = [&](uint32_t a, uint32_t b) {
    for (const std::vector<int32_t>* list : lists) {
      if ((*list)[a] != (*list)[b]) return (*list)[a] < (*list)[b];
    }
    return false;
  };
  std::sort(corners.begin(), corners.end(), less);
  std::vector<uint32_t> keyOf(cornerCount);
  std::vector<uint32_t> cornerOfKey;  // a corner with that key
  for (size_t i = 0; i < cornerCount; ++i) {
    // A new key starts only where a corner is strictly greater than the one before. Any corner
    // with that key can stand for it, since all its lists agree.
    if (i == 0 || less(corners[i - 1], corners[i])) cornerOfKey.push_back(corners[i]);
    keyOf[corners[i]] = uint32_t(cornerOfKey.size() - 1);
  }

  // 2. Triangles by material slot, stable.
  RadixSort sorter;
  // ranks() lists triangle numbers in ascending slot order, so each slot's triangles form one
  // contiguous run.
  sorter.sort(mesh.materials.data(), triangleCount);
  const uint32_t* order = sorter.ranks();

  // 3. One piece per run of a slot.
  std::vector<int64_t> localOf(cornerOfKey.size(), -1);
  size_t runStart = 0;
  while (runStart < triangleCount) {
    const int32_t slot = mesh.materials[order[runStart]];
    size_t runEnd = runStart;
    while (runEnd < triangleCount && mesh.materials[order[runEnd]] == slot) ++runEnd;

    std::vector<uint32_t> keys;
    keys.reserve(3 * (runEnd - runStart));
    for (size_t r = runStart; r < runEnd; ++r) {
      for (int k = 0; k < 3; ++k) keys.push_back(keyOf[3 * size_t(order[r]) + size_t(k)]);
    }
    // Sorting and removing duplicates gives each distinct key once. The piece's vertices therefore
    // follow tuple order, and its vertex count is the number of distinct tuples in the run.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (size_t i = 0; i < keys.size(); ++i) localOf[keys[i]] = int64_t(i);

    auto piece = std::make_unique<MeshPiece>();
    piece->vertexCount = uint32_t(keys.size());
    piece->triangleCount = uint32_t(runEnd - runStart);
    sizeArrays(*piece, hasNormals, hasColours, sets);
    for (size_t i = 0; i < keys.size(); ++i) {
      const size_t corner = cornerOfKey[keys[i]];
      // The values come from the corner chosen for the key; every corner with that key indexes the
      // same values.
      const Vector3& p = mesh.positions.values[size_t(mesh.positions.triangles[corner])];
      piece->positions[3 * i] = p.x;
      piece->positions[3 * i + 1] = p.y;
      piece->positions[3 * i + 2] = p.z;
      if (hasNormals) {
        const Vector3& n = mesh.normals.values[size_t(mesh.normals.triangles[corner])];
        piece->normals[3 * i] = n.x;
        piece->normals[3 * i + 1] = n.y;
        piece->normals[3 * i + 2] = n.z;
      }
      if (hasColours) piece->colours[i] = mesh.colours.values[size_t(mesh.colours.triangles[corner])];
      for (uint32_t s = 0; s < sets; ++s) {
        // An absent channel below the channel count reads as (0, 0).
        if (!mesh.texCoords[s].present()) continue;
        const Vector2& uv = mesh.texCoords[s].values[size_t(mesh.texCoords[s].triangles[corner])];
        piece->texCoords[s][2 * i] = uv.u;
        piece->texCoords[s][2 * i + 1] = uv.v;
      }
    }
    std::vector<uint32_t> indices;
    indices.reserve(3 * piece->triangleCount);
    for (size_t r = runStart; r < runEnd; ++r) {
      for (int k = 0; k < 3; ++k) indices.push_back(uint32_t(localOf[keyOf[3 * size_t(order[r]) + size_t(k)]]));
    }
    setIndices(*piece, indices);
    computeBox(*piece);
    // Only this run's keys are cleared, so the reset costs the size of the run, not of the mesh.
    for (uint32_t key : keys) localOf[key] = -1;

    pieces.push_back({slot, std::move(piece)});
    runStart = runEnd;
  }
  return pieces;
}

bool splitAtMean(const MeshPiece& piece, MeshPiece& lower, MeshPiece& upper) {
  if (piece.vertexCount == 0 || piece.triangleCount == 0) return false;
  const Vector3 size = piece.box.max - piece.box.min;
  int axis;
  // Picks the longest box axis. Ties with z go to z, and a tie of x and y above z goes to y.
  // Example: size (3, 1, 3) fails the first test, passes x > y and takes z.
  if (size.x > size.y && size.x > size.z) {
    axis = 0;
  } else if (size.x > size.y) {
    axis = 2;
  } else if (size.y > size.z) {
    axis = 1;
  } else {
    axis = 2;
  }
  // Sums in double to keep precision over many vertices. The cut is at the mean of vertex
  // positions, not at the box centre.
  double sum = 0.0;
  for (size_t v = 0; v < piece.vertexCount; ++v) sum += piece.positions[3 * v + size_t(axis)];
  const float mean = float(sum / double(piece.vertexCount));

  std::vector<uint32_t> lowTriangles, highTriangles;
  // A triangle goes high when at least two of its corners lie at or above the mean, so each
  // triangle lands on exactly one side.
  for (uint32_t t = 0; t < piece.triangleCount; ++t) {
    int above = 0;
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = indexAt(piece, 3 * size_t(t) + size_t(k));
      if (piece.positions[3 * size_t(v) + size_t(axis)] >= mean) ++above;
    }
    (above >= 2 ? highTriangles : lowTriangles).push_back(t);
  }
  // Example: if every vertex has the same coordinate on the axis, all sit at the mean, every
  // triangle is high, and the split is refused.
  if (lowTriangles.empty() || highTriangles.empty()) return false;
  lower = extract(piece, lowTriangles);
  upper = extract(piece, highTriangles);
  return true;
}

void addPiece(int32_t slot, std::unique_ptr<MeshPiece> piece, std::vector<MeshPrimitive::Piece>& out) {
  // A stack instead of recursion: a hostile distribution could peel one
  // triangle per cut.
  std::vector<std::unique_ptr<MeshPiece>> pending;
  // Halves are pushed upper then lower, so the lower half is popped first and its results reach
  // `out` before the upper half's.
  pending.push_back(std::move(piece));
  while (!pending.empty()) {
    std::unique_ptr<MeshPiece> current = std::move(pending.back());
    pending.pop_back();
    // A piece that is small enough, or that splitAtMean refuses, is finished and appended. The
    // halves of a split are tested again in turn.
    if (current->triangleCount >= MeshPrimitive::kSplitTriangleCount) {
      auto lower = std::make_unique<MeshPiece>();
      auto upper = std::make_unique<MeshPiece>();
      if (splitAtMean(*current, *lower, *upper)) {
        pending.push_back(std::move(upper));
        pending.push_back(std::move(lower));
        continue;
      }
    }
    finish(*current);
    out.push_back({slot, std::move(current)});
  }
}

}  // namespace meshbuild
