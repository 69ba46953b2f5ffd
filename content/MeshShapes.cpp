/*
 * Builds closed solids by adding points in a fixed index order and then triangles over those
 * indices. Each generator keeps the winding consistent among its own triangles and leaves the
 * overall sign to orientOutward at its end. stitchRings joins any ring-major grid of points, as
 * the tube and the torus lay them out, into a surface with no border.
 */
#include "content/MeshShapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace content {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

Vector3 anyPerpendicular(const Vector3& t) {
  // The helper axis is kept away from being parallel to t. For a unit t with |x| ≥ 0.9, |y| is at
  // most about 0.44, so y is safe to cross with; t = (1, 0, 0) gives (0, 0, 1).
  const Vector3 helper = std::abs(t.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  return normalize(cross(t, helper));
}

// Rotates v about the unit axis by 'angle' radians (Rodrigues).
Vector3 rotateAbout(const Vector3& v, const Vector3& axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0f - c));
}

// Connects ring i to ring i + 1 of a grid of rings that closes in both directions.
void stitchRings(Mesh& m, uint32_t base, int rings, int sides) {
  // Points must sit at base + r * sides + s. The modulo turns ring `rings` into ring 0 and side
  // `sides` into side 0, which gives rings × sides quads that wrap around in both directions.
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      const auto at = [&](int r, int s) {
        return base + static_cast<uint32_t>(((r % rings) * sides) + (s % sides));
      };
      m.addQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

}  // namespace

Mesh makeClosedTube(const std::vector<Vector3>& curve, float radius, int sides) {
  const size_t n = curve.size();
  if (n < 3 || sides < 3) throw std::invalid_argument("a tube needs three points and three sides");
  std::vector<Vector3> tangents(n);
  for (size_t i = 0; i < n; ++i) tangents[i] = normalize(curve[(i + 1) % n] - curve[(i + n - 1) % n]);

  // Rotation-minimising frames by double reflection, carried once around.
  std::vector<Vector3> normals(n + 1);
  normals[0] = anyPerpendicular(tangents[0]);
  for (size_t i = 0; i < n; ++i) {
    // The first reflection, in the plane normal to the chord to the next point, carries the frame
    // along the curve. The second, in the plane normal to v2, turns the reflected tangent onto the
    // true next tangent. It is skipped when c2 is 0 because the two tangents already agree.
    const Vector3 v1 = curve[(i + 1) % n] - curve[i];
    const float c1 = dot(v1, v1);
    const Vector3 rL = normals[i] - v1 * (2.0f / c1 * dot(v1, normals[i]));
    const Vector3 tL = tangents[i] - v1 * (2.0f / c1 * dot(v1, tangents[i]));
    const Vector3 v2 = tangents[(i + 1) % n] - tL;
    const float c2 = dot(v2, v2);
    normals[i + 1] = c2 > 0.0f ? rL - v2 * (2.0f / c2 * dot(v2, rL)) : rL;
  }
  // The frame that came back differs from the first by a twist about the tangent.
  const Vector3& back = normals[n];
  // Taking atan2 of the sine and cosine of the angle from back to the first normal, about the
  // first tangent, gives the twist in (-π, π].
  const float twist = std::atan2(dot(cross(back, normals[0]), tangents[0]), dot(back, normals[0]));

  Mesh m;
  for (size_t i = 0; i < n; ++i) {
    // Ring i is turned by twist × i / n, so ring 0 stays as it is and the turn would reach the
    // full twist at ring n, which coincides with ring 0. For example, a twist of 0.6 with n = 100
    // turns ring 50 by 0.3.
    const Vector3 normal =
        normalize(rotateAbout(normals[i], tangents[i], twist * static_cast<float>(i) / static_cast<float>(n)));
    const Vector3 binormal = cross(tangents[i], normal);
    for (int j = 0; j < sides; ++j) {
      const float a = kTwoPi * static_cast<float>(j) / static_cast<float>(sides);
      m.addPoint(curve[i] + (normal * std::cos(a) + binormal * std::sin(a)) * radius);
    }
  }
  stitchRings(m, 0, static_cast<int>(n), sides);
  m.orientOutward();
  return m;
}

Mesh makeTorus(float majorRadius, float minorRadius, int segments, int sides) {
  Mesh m;
  for (int i = 0; i < segments; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
    const Vector3 out{std::cos(a), std::sin(a), 0.0f};
    for (int j = 0; j < sides; ++j) {
      const float b = kTwoPi * static_cast<float>(j) / static_cast<float>(sides);
      // Each ring is a circle in the plane spanned by out and z. With majorRadius 2 and
      // minorRadius 0.5, the point at b = 0 lies 2.5 from the axis, and the point at b = π/2 lies
      // 2 from the axis at height 0.5.
      m.addPoint(out * (majorRadius + minorRadius * std::cos(b)) + Vector3{0, 0, minorRadius * std::sin(b)});
    }
  }
  stitchRings(m, 0, segments, sides);
  m.orientOutward();
  return m;
}

Mesh makeIcosphere(float radius, int subdivisions) {
  const float g = (1.0f + std::sqrt(5.0f)) * 0.5f;  // golden ratio
  Mesh m;
  const Vector3 corners[] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                             {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  for (const Vector3& c : corners) m.addPoint(normalize(c) * radius);
  const uint32_t faces[][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9},  {5, 11, 4},
                               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6},  {3, 6, 8},
                               {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (const auto& f : faces) m.addTriangle(f[0], f[1], f[2]);
  for (int s = 0; s < subdivisions; ++s) {
    Mesh finer;
    finer.points = m.points;
    // Midpoints are cached by the unordered edge, so the two triangles that share an edge get the
    // same new point and the mesh stays closed. Each new point is pushed back out to the radius.
    // After s rounds there are 20 × 4^s triangles and 10 × 4^s + 2 points, for example 80 and 42
    // after one round.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
    const auto midpoint = [&](uint32_t a, uint32_t b) {
      const auto key = std::minmax(a, b);
      auto it = midpoints.find(key);
      if (it != midpoints.end()) return it->second;
      const uint32_t index = finer.addPoint(normalize(finer.points[a] + finer.points[b]) * radius);
      midpoints.emplace(key, index);
      return index;
    };
    for (const Triangle& t : m.triangles) {
      const uint32_t ab = midpoint(t[0], t[1]);
      const uint32_t bc = midpoint(t[1], t[2]);
      const uint32_t ca = midpoint(t[2], t[0]);
      finer.addTriangle(t[0], ab, ca);
      finer.addTriangle(t[1], bc, ab);
      finer.addTriangle(t[2], ca, bc);
      finer.addTriangle(ab, bc, ca);
    }
    m = std::move(finer);
  }
  m.orientOutward();
  return m;
}

Mesh makeStarSolid(const std::vector<float>& lengths, float valleyRadius, float halfThickness, float ridgeHeight) {
  const int pointsCount = static_cast<int>(lengths.size());
  if (pointsCount < 3) throw std::invalid_argument("a star needs three points");
  const int rim = 2 * pointsCount;  // tips and valleys alternate
  Mesh m;
  // Indices 0 and 1 are the apexes, the front rim starts at index 2, and the back rim follows it.
  // With four lengths, rim is 8: tips stand every 90° starting at +y, tip 1 lies at +x, and
  // valleys fall between the tips.
  const uint32_t frontApex = m.addPoint({0, 0, halfThickness + ridgeHeight});
  const uint32_t backApex = m.addPoint({0, 0, -halfThickness - ridgeHeight});
  const uint32_t front = static_cast<uint32_t>(m.points.size());
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < rim; ++k) {
      const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(rim);  // clockwise from +y
      const float r = (k % 2 == 0) ? lengths[static_cast<size_t>(k / 2)] : valleyRadius;
      m.addPoint({r * std::sin(a), r * std::cos(a), side == 0 ? halfThickness : -halfThickness});
    }
  const uint32_t back = front + static_cast<uint32_t>(rim);
  for (int k = 0; k < rim; ++k) {
    const auto k0 = static_cast<uint32_t>(k);
    const auto k1 = static_cast<uint32_t>((k + 1) % rim);
    // From a tip (even k) to the next valley lies right of the ridge.
    const uint16_t facet = (k % 2 == 0) ? 1 : 0;
    m.addTriangle(frontApex, front + k0, front + k1, facet);
    m.addTriangle(backApex, back + k1, back + k0, facet);
    m.addQuad(front + k0, back + k0, back + k1, front + k1, 2);
  }
  m.orientOutward();
  return m;
}

Mesh makeBipyramid(float radius, float top, float bottom, int sides) {
  Mesh m;
  const uint32_t upper = m.addPoint({0, top, 0});
  const uint32_t lower = m.addPoint({0, bottom, 0});
  for (int i = 0; i < sides; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
    m.addPoint({radius * std::cos(a), 0, radius * std::sin(a)});
  }
  for (int i = 0; i < sides; ++i) {
    const auto p = static_cast<uint32_t>(2 + i);
    const auto q = static_cast<uint32_t>(2 + (i + 1) % sides);
    // The apexes are points 0 and 1, and the ring starts at point 2 in the plane y = 0. The lower
    // fan lists each rim edge in reverse, which keeps the winding of both cones consistent.
    m.addTriangle(upper, p, q);
    m.addTriangle(lower, q, p);
  }
  m.orientOutward();
  return m;
}

Mesh makeLightShaft(const std::vector<Vector3>& outline, const Vector3& direction, float floorY) {
  const size_t n = outline.size();
  if (n < 3) throw std::invalid_argument("a light shaft needs an outline of three points");
  if (direction.y >= 0.0f) throw std::invalid_argument("light must fall downwards");
  Mesh m;
  for (const Vector3& p : outline) {
    if (p.y <= floorY) throw std::invalid_argument("the window must lie above the floor");
    m.addPoint(p);
  }
  // Each point moves (floorY - p.y) / direction.y times the direction; this factor is positive
  // under the checked preconditions and lands the point exactly on the floor. For p.y = 3, floorY
  // = 0 and direction (0.5, -1, 0), the factor is 3 and the point becomes (p.x + 1.5, 0, p.z).
  for (const Vector3& p : outline) m.addPoint(p + direction * ((floorY - p.y) / direction.y));
  const auto count = static_cast<uint32_t>(n);
  // Both caps are fans from their first point, which requires a convex outline. The floor fan runs
  // in reverse so that the two caps face opposite ways.
  for (uint32_t i = 1; i + 1 < count; ++i) {
    m.addTriangle(0, i, i + 1);                         // the window
    m.addTriangle(count, count + i + 1, count + i);     // the lit patch on the floor
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t j = (i + 1) % count;
    m.addQuad(i, count + i, count + j, j);
  }
  m.orientOutward();
  return m;
}

}  // namespace content
