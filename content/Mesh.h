#pragma once
// A triangle mesh as the object generators build it. Triangles follow the
// LightWave convention the engine draws with: seen from the front, the
// corners run clockwise in LightWave's left-handed view, which makes the
// plain cross product (p1 - p0) x (p2 - p0) point out of a closed solid.

#include <array>
#include <cstdint>
#include <vector>

#include "core/Vector.h"

namespace content {

using Triangle = std::array<uint32_t, 3>;

class Mesh {
 public:
  std::vector<Vector3> points;
  std::vector<Triangle> triangles;
  std::vector<uint16_t> surfaces;  // surface index of each triangle

  uint32_t addPoint(const Vector3& p);
  void addTriangle(uint32_t a, uint32_t b, uint32_t c, uint16_t surface = 0);
  // Two triangles (a, b, c) and (a, c, d).
  void addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint16_t surface = 0);
  // Appends another mesh, its points renumbered after ours.
  void append(const Mesh& other);
  void setSurface(uint16_t surface);

  // Six times the signed volume enclosed, positive when the faces point out.
  double signedVolume6() const;
  // Reverses every triangle.
  void flip();
  // Flips the mesh if its faces point inwards.
  void orientOutward();
  // The mirror image through the plane x = 0, faces still pointing out.
  Mesh mirroredX() const;
  // True when every edge is used exactly twice, once in each direction.
  bool isClosedAndConsistent() const;
};

}  // namespace content
