#pragma once
// Bounding boxes for node bounds, mesh pieces and culling.

#include <cstdint>

#include "core/Matrix44.h"

// Axis-aligned box. An empty box has no points yet.
struct AABox {
  Vector3 min;
  Vector3 max;
  uint8_t empty = 1;  // 1 = no points yet

  // Sets both corners to p when empty, else grows to include p.
  void extend(const Vector3& p);
  // Merging an empty box changes nothing.
  void merge(const AABox& other);
  Vector3 center() const { return (min + max) * 0.5f; }
  Vector3 halfSize() const { return (max - min) * 0.5f; }
};

// Oriented box: three unit axes with a half-extent along each, and a centre.
struct OBox {
  Vector3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float halfExtent[3] = {0, 0, 0};
  Vector3 center;
  uint8_t empty = 1;  // 1 = no geometry

  // The axis-aligned box `box` carried through `m`; axes are normalised and
  // the half-extents scaled by the length of each carried axis.
  static OBox fromTransformed(const AABox& box, const Matrix44& m);

  void corners(Vector3 out[8]) const;
  // The world-axis box around this one: half size on each world axis is the
  // sum over the box axes of |axis component| * half-extent.
  AABox enclosingBox() const;
};
