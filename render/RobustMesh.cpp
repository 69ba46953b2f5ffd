// krv::RobustMesh: construction, filling from converters, checks.
#include "render/RobustMesh.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace krv {

namespace {

// Keeps each distinct corner value once; `less` orders the values.
template <class T, class Less>
void fillFromCorners(MeshChannel<T>& channel, const std::vector<T>& corners, Less less) {
  channel.clear();
  // The map goes from each distinct value to its index in `values`, and `emplace` returns the
  // existing entry for a repeated value. For example, corners {A, B, A} give values {A, B} and
  // triangles {0, 1, 0}.
  std::map<T, int32_t, Less> seen(less);
  channel.triangles.reserve(corners.size());
  for (const T& value : corners) {
    auto [it, added] = seen.emplace(value, int32_t(channel.values.size()));
    if (added) channel.values.push_back(value);
    channel.triangles.push_back(it->second);
  }
}

template <class T>
std::string checkChannel(const char* name, const MeshChannel<T>& channel, size_t indexCount) {
  // An absent channel, one with an empty triangle list, passes whatever its values hold.
  if (channel.triangles.empty()) return {};
  char text[160];
  // Every present channel needs one index per position index, so its triangle count matches the
  // position channel's.
  if (channel.triangles.size() != indexCount) {
    std::snprintf(text, sizeof text, "%s channel has %zu triangle indices, the positions %zu", name,
                  channel.triangles.size(), indexCount);
    return text;
  }
  // Only the first index out of range is reported, and negative indices are caught here too.
  for (int32_t index : channel.triangles) {
    if (index < 0 || size_t(index) >= channel.values.size()) {
      std::snprintf(text, sizeof text, "%s index %d outside its %zu values", name, index,
                    channel.values.size());
      return text;
    }
  }
  return {};
}

}  // namespace

RobustMesh::RobustMesh() = default;
RobustMesh::~RobustMesh() = default;

// The members are default-constructed first and then filled by the assignment.
RobustMesh::RobustMesh(const RobustMesh& other) { *this = other; }

RobustMesh& RobustMesh::operator=(const RobustMesh& other) {
  if (this == &other) return *this;
  faceNormals = other.faceNormals;
  bounds = other.bounds;
  materialCount = other.materialCount;
  // The adjacency is owned, so a copy gets its own `MeshAdjacency`, and a null adjacency stays
  // null.
  adjacency = other.adjacency ? std::make_unique<MeshAdjacency>(*other.adjacency) : nullptr;
  positions = other.positions;
  normals = other.normals;
  colours = other.colours;
  for (uint32_t i = 0; i < kMaxTexCoordChannels; ++i) texCoords[i] = other.texCoords[i];
  materials = other.materials;
  texCoordChannelCount = other.texCoordChannelCount;
  return *this;
}

void RobustMesh::setPositions(std::vector<Vector3> values, std::vector<int32_t> triangles,
                              std::vector<int32_t> materialSlots, uint32_t slotCount) {
  positions.values = std::move(values);
  positions.triangles = std::move(triangles);
  materials = std::move(materialSlots);
  materialCount = slotCount;
  // The old channels, face normals and adjacency are indexed by the old triangles, so they are
  // dropped instead of being left out of step with the new positions.
  normals.clear();
  colours.clear();
  for (MeshChannel<Vector2>& channel : texCoords) channel.clear();
  texCoordChannelCount = 0;
  faceNormals.clear();
  adjacency.reset();
  computeBounds();
}

void RobustMesh::setCornerColours(const std::vector<uint32_t>& corners) {
  fillFromCorners(colours, corners, std::less<uint32_t>());
}

void RobustMesh::setCornerNormals(const std::vector<Vector3>& corners) {
  fillFromCorners(normals, corners, std::less<Vector3>());
}

void RobustMesh::setCornerTexCoords(uint32_t channel, const std::vector<Vector2>& corners) {
  // A channel number out of range is ignored without any error.
  if (channel >= kMaxTexCoordChannels) return;
  // Values are ordered by u and then by v, so only pairs equal in both are merged.
  auto less = [](const Vector2& a, const Vector2& b) { return a.u != b.u ? a.u < b.u : a.v < b.v; };
  fillFromCorners(texCoords[channel], corners, less);
  // The count only grows. Setting channel 2 on a mesh with none gives a count of 3 and leaves
  // channels 0 and 1 absent.
  texCoordChannelCount = std::max(texCoordChannelCount, channel + 1);
}

void RobustMesh::computeBounds() {
  // Only positions reached by a valid triangle index widen the box, so unused or out-of-range
  // entries do not count.
  bounds = AABox{};
  for (int32_t index : positions.triangles) {
    if (index >= 0 && size_t(index) < positions.values.size()) bounds.extend(positions.values[size_t(index)]);
  }
}

std::string RobustMesh::validate() const {
  const size_t indexCount = positions.triangles.size();
  char text[160];
  // For example, 7 indices fail this check, since they make two triangles and one leftover index.
  if (indexCount % 3 != 0) {
    std::snprintf(text, sizeof text, "%zu position indices, not whole triangles", indexCount);
    return text;
  }
  const size_t triangles = indexCount / 3;
  if (triangles > size_t(INT32_MAX)) return "too many triangles";
  // The position channel is checked first, and the first problem found is the one returned.
  std::string problem = checkChannel("position", positions, indexCount);
  if (problem.empty()) problem = checkChannel("normal", normals, indexCount);
  if (problem.empty()) problem = checkChannel("colour", colours, indexCount);
  for (uint32_t i = 0; i < kMaxTexCoordChannels && problem.empty(); ++i) {
    problem = checkChannel("texture coordinate", texCoords[i], indexCount);
  }
  if (!problem.empty()) return problem;
  // There must be exactly one material slot per triangle, so an empty mesh needs an empty slot
  // list.
  if (materials.size() != triangles) {
    std::snprintf(text, sizeof text, "%zu material slots for %zu triangles", materials.size(), triangles);
    return text;
  }
  if (texCoordChannelCount > kMaxTexCoordChannels) {
    std::snprintf(text, sizeof text, "%u texture coordinate channels", texCoordChannelCount);
    return text;
  }
  // Face normals are optional, but when they are present there must be one per triangle.
  if (!faceNormals.empty() && faceNormals.size() != triangles) {
    std::snprintf(text, sizeof text, "%zu face normals for %zu triangles", faceNormals.size(), triangles);
    return text;
  }
  return {};
}

}  // namespace krv
