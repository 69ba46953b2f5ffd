#pragma once
// Triangulation of one LightWave polygon with GLU's tessellator. The polygon
// may carry several contours: each is closed by repeating its first point
// index, and a new one begins after it (so holes and separate outlines of
// one polygon work). The tessellator emits independent triangles only; an
// outline that needs a new vertex (self-intersecting) fails, as does any
// tessellator error.
//
// Note: a strictly convex polygon of one contour (the usual quad) is cut
// into a fan from its first point without GLU: the same number of triangles
// with the same winding, at a fraction of the cost. Only the choice of
// diagonals may differ from GLU's.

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

  // Whether convex polygons take the fan (on by default); tests turn it off
  // to compare with GLU.
  void setConvexFan(bool on) { convexFan_ = on; }

 private:
  bool tessellateWithGLU(const std::vector<Vector3>& points, const uint32_t* indices, uint32_t count,
                         std::vector<int32_t>& triangles);

  GLUtesselator* tess_ = nullptr;  // owned, made at the first polygon
  bool convexFan_ = true;
};

}  // namespace LW
