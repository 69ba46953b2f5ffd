/*
 * Builds planes from a normal and a point, or from three points, and finds where a line meets a
 * plane.
 */
#include "core/Plane3d.h"

Plane3d::Plane3d(const Vector3& normal, const Vector3& pointOnPlane)
    : pointKnown(true), point(pointOnPlane), a(normal.x), b(normal.y), c(normal.z), d(-dot(normal, pointOnPlane)) {}

Plane3d::Plane3d(const Vector3& p1, const Vector3& p2, const Vector3& p3) : pointKnown(true), point(p2) {
  const Vector3 n = cross(p2 - p1, p3 - p1);
  a = n.x;
  b = n.y;
  c = n.z;
  d = -dot(n, p1);
}

void Plane3d::normalize() {
  const Vector3 n = normal().normalized();
  a = n.x;
  b = n.y;
  c = n.z;
  d = -dot(n, point);
}

float Plane3d::intersectLine(const Vector3& P, const Vector3& D) const {
  const float denom = dot(normal(), D);
  if (denom == 0.0f) throw Parallel;
  // For the plane z = 2, stored as (0, 0, 1, -2), with P at the origin and D = (0, 0, 4): t = -(0
  // - 2) / 4 = 0.5.
  return -(dot(normal(), P) + d) / denom;
}
