#pragma once
// The editable, storable mesh: separate value arrays for positions, normals,
// colours and texture coordinates, each with its own triangle index list,
// plus a material slot per triangle. A triangle corner is the tuple of its
// indices, one per present channel. What the LightWave conversion produces,
// what scene files store, and what MeshPrimitive cuts into drawable pieces.
//
// Every channel's triangle list has as many triangles as the position
// channel, or is empty when the channel is absent. Meshes read from files are
// checked for that (and for every index being inside its channel) before
// anything uses them; meshes built in code can be checked with validate().

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Bounds.h"
#include "core/Vector.h"
#include "persistence/persistent.h"

namespace krv {

// One channel: values and 3 indices into them per triangle.
template <class T>
struct MeshChannel {
  std::vector<T> values;
  std::vector<int32_t> triangles;  // 3 per triangle, or empty when absent

  bool present() const { return !triangles.empty(); }
  void clear() { values.clear(); triangles.clear(); }
};

// One use of an edge by a triangle.
struct EdgeUse {
  int32_t triangle;  // index in the position triangle list
  // True when the triangle runs along the edge from its first vertex to its
  // second, false when it runs the other way.
  bool forward;
};

// An edge between two positions, with every triangle that uses it.
struct MeshEdge {
  int32_t v0;  // position index, the one met first
  int32_t v1;  // position index
  std::vector<EdgeUse> uses;  // at least one
};

// Edge adjacency of the position channel, built on request (shadow volumes).
struct MeshAdjacency {
  std::vector<MeshEdge> edges;
  // Per triangle, the edge of each side: side k runs from corner k to corner
  // (k + 1) mod 3. -1 for a side whose two corners are the same position.
  std::vector<std::array<int32_t, 3>> triangleEdges;
  // Per triangle and side, the first other triangle using that edge, or -1.
  std::vector<std::array<int32_t, 3>> neighbours;
};

class RobustMesh : public persistent {
 public:
  static constexpr uint32_t kMaxTexCoordChannels = 8;

  // Bits of the processing options byte (see process).
  static constexpr uint8_t kComputeNormals = 1 << 0;       // face and corner normals
  static constexpr uint8_t kBuildAdjacency = 1 << 1;       // adjacency and edge list
  static constexpr uint8_t kKeepFaceNormals = 1 << 3;      // with kComputeNormals
  static constexpr uint8_t kKeepUnusedPositions = 1 << 5;  // skip the clean-up

  // Faces whose normals are closer than this (dot product) share smoothing.
  static constexpr float kSmoothingThreshold = 0.5f;

  RobustMesh();
  ~RobustMesh() override;
  RobustMesh(const RobustMesh& other);
  RobustMesh& operator=(const RobustMesh& other);

  void serialize(persistent_store& store, bool writing) override;

  uint32_t triangleCount() const { return uint32_t(positions.triangles.size() / 3); }

  // --- Filling (converters) --------------------------------------------------
  // Positions, their triangles with one material slot each, and the number
  // of slots; computes the bounds. Other channels are cleared.
  void setPositions(std::vector<Vector3> values, std::vector<int32_t> triangles,
                    std::vector<int32_t> materialSlots, uint32_t slotCount);
  // A channel from one value per corner (3 per triangle, in triangle order):
  // each distinct value is kept once and the triangle list points at it.
  void setCornerColours(const std::vector<uint32_t>& corners);
  void setCornerNormals(const std::vector<Vector3>& corners);
  // Sets texture coordinate channel `channel` (< kMaxTexCoordChannels) and
  // raises texCoordChannelCount to include it.
  void setCornerTexCoords(uint32_t channel, const std::vector<Vector2>& corners);
  // Recomputes `bounds` over the positions used by triangles.
  void computeBounds();

  // --- Processing --------------------------------------------------------------
  // The steps selected by `options` (bits above), in this order: unused
  // positions removed (unless kKeepUnusedPositions), degenerate triangles
  // removed (always), adjacency (kBuildAdjacency), normals (kComputeNormals).
  void process(uint8_t options);
  // Drops positions no triangle uses and renumbers the position indices.
  void removeUnusedPositions();
  // Drops triangles with two equal position indices from every channel and
  // from the material list.
  void removeDegenerateTriangles();
  // Builds `adjacency` over the position triangles.
  void buildAdjacency();
  // Face normals: normalised (p1 - p0) x (p2 - p0), one per triangle.
  void computeFaceNormals();
  // Corner normals from the face normals: the mean of the corner's face
  // normal and those of the other triangles on the same position whose
  // normal has a dot product above kSmoothingThreshold with it, normalised.
  // Replaces the normal channel (three values per triangle).
  void computeCornerNormals();

  // Empty when the mesh is consistent, else what is wrong: channel triangle
  // counts, indices outside their channel, material list length, texture
  // channel count.
  std::string validate() const;

  // --- Data, in stored order -----------------------------------------------------
  std::vector<Vector3> faceNormals;  // one per triangle, or empty
  AABox bounds;
  uint32_t materialCount = 0;  // material slots
  std::unique_ptr<MeshAdjacency> adjacency;  // owned, or null until built

  MeshChannel<Vector3> positions;
  MeshChannel<Vector3> normals;
  MeshChannel<uint32_t> colours;  // packed RGBA, bytes in memory R, G, B, A
  MeshChannel<Vector2> texCoords[kMaxTexCoordChannels];
  std::vector<int32_t> materials;  // slot per position triangle
  uint32_t texCoordChannelCount = 0;  // channels in use, from 0, at most kMaxTexCoordChannels
};

}  // namespace krv
