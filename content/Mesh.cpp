/*
 * Keeps a triangle mesh as three parallel arrays: points, triangles of point indices, and one
 * surface index per triangle. Every adding method grows triangles and surfaces together, so the
 * two always have the same length. signedVolume6 gives the sign of the winding, which flip and
 * orientOutward act on, and isClosedAndConsistent checks the edge structure that this sign depends
 * on.
 */
#include "content/Mesh.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace content {

uint32_t Mesh::addPoint(const Vector3& p) {
  points.push_back(p);
  return static_cast<uint32_t>(points.size() - 1);
}

void Mesh::addTriangle(uint32_t a, uint32_t b, uint32_t c, uint16_t surface) {
  if (a >= points.size() || b >= points.size() || c >= points.size())
    throw std::logic_error("triangle corner outside the mesh");
  triangles.push_back({a, b, c});
  surfaces.push_back(surface);
}

void Mesh::addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint16_t surface) {
  addTriangle(a, b, c, surface);
  addTriangle(a, c, d, surface);
}

void Mesh::append(const Mesh& other) {
  const auto base = static_cast<uint32_t>(points.size());
  points.insert(points.end(), other.points.begin(), other.points.end());
  for (size_t i = 0; i < other.triangles.size(); ++i) {
    const Triangle& t = other.triangles[i];
    triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    surfaces.push_back(other.surfaces[i]);
  }
}

void Mesh::setSurface(uint16_t surface) {
  for (uint16_t& s : surfaces) s = surface;
}

// Sums the triple product a·(b×c) of each triangle, which is six times the signed volume of the
// tetrahedron it spans with the origin, in double. For a closed mesh the origin drops out, so a
// tetrahedron of volume 1/6 gives ±1.
double Mesh::signedVolume6() const {
  double sum = 0.0;
  for (const Triangle& t : triangles) {
    const Vector3& a = points[t[0]];
    const Vector3& b = points[t[1]];
    const Vector3& c = points[t[2]];
    sum += static_cast<double>(a.x) * (static_cast<double>(b.y) * c.z - static_cast<double>(b.z) * c.y) +
           static_cast<double>(a.y) * (static_cast<double>(b.z) * c.x - static_cast<double>(b.x) * c.z) +
           static_cast<double>(a.z) * (static_cast<double>(b.x) * c.y - static_cast<double>(b.y) * c.x);
  }
  return sum;
}

void Mesh::flip() {
  for (Triangle& t : triangles) std::swap(t[1], t[2]);
}

void Mesh::orientOutward() {
  if (signedVolume6() < 0.0) flip();
}

Mesh Mesh::mirroredX() const {
  Mesh m = *this;
  for (Vector3& p : m.points) p.x = -p.x;
  m.flip();  // a mirror turns the faces inside out
  return m;
}

bool Mesh::isClosedAndConsistent() const {
  // If a directed edge turns up twice, two triangles run it the same way: either their winding
  // disagrees or more than two faces meet there. If a directed edge has no reverse, it lies on an
  // open border, as every edge of a lone triangle does.
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (const Triangle& t : triangles)
    for (int k = 0; k < 3; ++k)
      if (++directed[{t[k], t[(k + 1) % 3]}] > 1) return false;
  for (const auto& [edge, count] : directed)
    if (directed.find({edge.second, edge.first}) == directed.end()) return false;
  return true;
}

}  // namespace content
