#pragma once
// A plane a.x + b.y + c.z + d = 0 with an optional known point on it.

#include "core/Vector.h"

struct Plane3d {
  // Thrown by value when a line is parallel to the plane.
  enum Exception { Parallel = 0 };

  bool pointKnown = false;
  Vector3 point;
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

  Plane3d() = default;
  // Normal taken as passed (not normalised); d from the point.
  Plane3d(const Vector3& normal, const Vector3& pointOnPlane);
  // Normal = (p2 - p1) x (p3 - p1), not normalised; the stored point is p2.
  Plane3d(const Vector3& p1, const Vector3& p2, const Vector3& p3);

  Vector3 normal() const { return {a, b, c}; }
  // Signed value of the plane equation at p.
  float distance(const Vector3& p) const { return a * p.x + b * p.y + c * p.z + d; }

  // Scales the normal to unit length and recomputes d from the stored point.
  // A zero normal stays zero.
  void normalize();

  // Parameter t of the line P + t.D where it meets the plane; throws
  // Plane3d::Parallel when the normal and D are exactly perpendicular.
  float intersectLine(const Vector3& P, const Vector3& D) const;
};
