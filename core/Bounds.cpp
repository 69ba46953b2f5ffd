/*
 * Axis-aligned and oriented bounding boxes. AABox grows by points or other boxes, an OBox comes
 * from transforming an AABox, and it yields its corners or the AABox enclosing them. An empty flag
 * marks unset boxes: extend adopts the first point outright, and empty inputs yield empty results.
 */
#include "core/Bounds.h"

#include <algorithm>
#include <cmath>

void AABox::extend(const Vector3& p) {
  if (empty) {
    min = max = p;
    empty = 0;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void AABox::merge(const AABox& other) {
  if (other.empty) return;
  extend(other.min);
  extend(other.max);
}

// Each matrix column's length scales the half-size and its direction becomes the axis. A
// zero-length column is kept as a zero axis.
OBox OBox::fromTransformed(const AABox& box, const Matrix44& m) {
  OBox out;
  if (box.empty) return out;
  const Vector3 half = box.halfSize();
  const float h[3] = {half.x, half.y, half.z};
  const Vector3 columns[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
  for (int i = 0; i < 3; ++i) {
    const float len = columns[i].length();
    out.axis[i] = len > 0.0f ? columns[i] * (1.0f / len) : columns[i];
    out.halfExtent[i] = h[i] * len;
  }
  out.center = m.transformPoint(box.center());
  out.empty = 0;
  return out;
}

void OBox::corners(Vector3 out[8]) const {
  const Vector3 ex = axis[0] * halfExtent[0], ey = axis[1] * halfExtent[1], ez = axis[2] * halfExtent[2];
  for (int i = 0; i < 8; ++i)
    out[i] = center + ((i & 1) ? ex : -ex) + ((i & 2) ? ey : -ey) + ((i & 4) ? ez : -ez);
}

// Each world half-size sums the absolute axis components times the extents. A unit-half-extent box
// rotated 45 degrees about z gets about 1.414 in x and y.
AABox OBox::enclosingBox() const {
  AABox out;
  if (empty) return out;
  Vector3 half;
  for (int i = 0; i < 3; ++i) {
    half.x += std::fabs(axis[i].x) * halfExtent[i];
    half.y += std::fabs(axis[i].y) * halfExtent[i];
    half.z += std::fabs(axis[i].z) * halfExtent[i];
  }
  out.min = center - half;
  out.max = center + half;
  out.empty = 0;
  return out;
}
