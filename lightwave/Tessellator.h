#pragma once
// Triangulation of one LightWave polygon with GLU's tessellator. The polygon
// may carry several contours: each is closed by repeating its first point
// index, and a new one begins after it (so holes and separate outlines of
// one polygon work). The tessellator emits independent triangles only; an
// outline that needs a new vertex (self-intersecting) fails, as does any
// tessellator error.

#include <cstdint>
#include <vector>

#include "core/Vector.h"
#include "render/GL.h"

namespace LW {

class Tessellator {
 public:
  Tessellator();
  ~Tessellator();
  Tessellator(const Tessellator&) = delete;
  Tessellator& operator=(const Tessellator&) = delete;

  // Appends the triangles of the polygon (point indices into `points`, all
  // checked by the caller) to `triangles`, three point indices each, and
  // returns true; on failure appends nothing and returns false. A polygon
  // whose points are not all finite fails.
  bool tessellate(const std::vector<Vector3>& points, const uint32_t* indices, uint32_t count,
                  std::vector<int32_t>& triangles);

  // Whether GLU's tessellator can be used (the entry points are bound).
  static bool available();

 private:
  GLUtesselator* tess_ = nullptr;  // owned, made at the first polygon
};

}  // namespace LW
