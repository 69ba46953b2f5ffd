#include "lightwave/Tessellator.h"

#include <cmath>

#include "render/GLBinding.h"

namespace LW {

namespace {

// What the callbacks collect for one polygon.
struct Collector {
  std::vector<int32_t>* out = nullptr;  // not owned: the caller's triangles
  size_t startSize = 0;                 // entries of *out before this polygon
  GLenum primitive = 0;
  int corners = 0;                      // corners of the current triangle
  int32_t corner[3] = {};
  bool failed = false;
};

void GLAPIENTRY onBegin(GLenum type, void* data) {
  auto* c = static_cast<Collector*>(data);
  c->primitive = type;
  c->corners = 0;
  // With an edge-flag callback the tessellator only makes independent triangles.
  if (type != GL_TRIANGLES) c->failed = true;
}

void GLAPIENTRY onVertex(void* vertex, void* data) {
  auto* c = static_cast<Collector*>(data);
  if (vertex == nullptr) {
    c->failed = true;
    return;
  }
  c->corner[c->corners++] = int32_t(*static_cast<const uint32_t*>(vertex));
  if (c->corners == 3) {
    c->corners = 0;
    if (c->primitive == GL_TRIANGLES) c->out->insert(c->out->end(), c->corner, c->corner + 3);
  }
}

void GLAPIENTRY onEnd(void*) {}

void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY onError(GLenum, void* data) { static_cast<Collector*>(data)->failed = true; }

// A new vertex would be needed (crossing edges, coincident points): the
// polygon fails.
void GLAPIENTRY onCombine(GLdouble[3], void*[4], GLfloat[4], void** out, void* data) {
  *out = nullptr;
  static_cast<Collector*>(data)->failed = true;
}

template <class Fn>
_GLUfuncptr callback(Fn fn) {
  return reinterpret_cast<_GLUfuncptr>(fn);
}

// Polygons with more points always go to GLU (the checks below are
// quadratic in the point count).
constexpr uint32_t kLargestFan = 64;  // points

// True for a polygon of distinct points whose every corner turns the same
// way, strictly, about its (Newell) normal: a fan from the first point then
// covers it exactly, with the polygon's winding.
bool strictlyConvex(const std::vector<Vector3>& points, const uint32_t* indices, uint32_t count) {
  auto next = [count](uint32_t i) { return i + 1 == count ? 0 : i + 1; };
  double nx = 0, ny = 0, nz = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Vector3& a = points[indices[i]];
    const Vector3& b = points[indices[next(i)]];
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Vector3& a = points[indices[i]];
    const Vector3& b = points[indices[next(i)]];
    const Vector3& c = points[indices[next(next(i))]];
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - b.x, vy = double(c.y) - b.y, vz = double(c.z) - b.z;
    const double turn = (uy * vz - uz * vy) * nx + (uz * vx - ux * vz) * ny + (ux * vy - uy * vx) * nz;
    if (!(turn > 0.0)) return false;
  }
  // A star polygon turns the same way at every corner but goes round more
  // than once: its angles add up to more than a full turn. Strict turns of
  // one winding round a plane add up to exactly one when the projected
  // outline is simple; checking that the fan's triangles all face the normal
  // rules the rest out.
  const Vector3& o = points[indices[0]];
  for (uint32_t i = 1; i + 1 < count; ++i) {
    const Vector3& b = points[indices[i]];
    const Vector3& c = points[indices[i + 1]];
    const double ux = double(b.x) - o.x, uy = double(b.y) - o.y, uz = double(b.z) - o.z;
    const double vx = double(c.x) - o.x, vy = double(c.y) - o.y, vz = double(c.z) - o.z;
    const double facing = (uy * vz - uz * vy) * nx + (uz * vx - ux * vz) * ny + (ux * vy - uy * vx) * nz;
    if (!(facing > 0.0)) return false;
  }
  return true;
}

}  // namespace

Tessellator::Tessellator() = default;

Tessellator::~Tessellator() {
  if (tess_ != nullptr && gluDeleteTess != nullptr) gluDeleteTess(tess_);
}

bool Tessellator::available() {
  if (gluNewTess == nullptr) LoadGLLibraries();
  return gluNewTess != nullptr && gluDeleteTess != nullptr && gluTessBeginPolygon != nullptr &&
         gluTessBeginContour != nullptr && gluTessVertex != nullptr && gluTessEndContour != nullptr &&
         gluTessEndPolygon != nullptr && gluTessCallback != nullptr;
}

bool Tessellator::tessellate(const std::vector<Vector3>& points, const uint32_t* indices, uint32_t count,
                             std::vector<int32_t>& triangles) {
  for (uint32_t i = 0; i < count; ++i) {
    const Vector3& p = points[indices[i]];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  }
  if (convexFan_ && count >= 3 && count <= kLargestFan) {
    bool distinct = true;
    for (uint32_t i = 0; i < count && distinct; ++i) {
      for (uint32_t j = i + 1; j < count; ++j) {
        if (indices[i] == indices[j]) {
          distinct = false;
          break;
        }
      }
    }
    if (distinct && strictlyConvex(points, indices, count)) {
      for (uint32_t i = 1; i + 1 < count; ++i) {
        triangles.push_back(int32_t(indices[0]));
        triangles.push_back(int32_t(indices[i]));
        triangles.push_back(int32_t(indices[i + 1]));
      }
      return true;
    }
  }
  return tessellateWithGLU(points, indices, count, triangles);
}

bool Tessellator::tessellateWithGLU(const std::vector<Vector3>& points, const uint32_t* indices, uint32_t count,
                                    std::vector<int32_t>& triangles) {
  if (tess_ == nullptr) {
    if (!available()) return false;
    tess_ = gluNewTess();
    if (tess_ == nullptr) return false;
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, callback(onBegin));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, callback(onVertex));
    gluTessCallback(tess_, GLU_TESS_END_DATA, callback(onEnd));
    gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, callback(onEdgeFlag));
    gluTessCallback(tess_, GLU_TESS_ERROR_DATA, callback(onError));
    gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, callback(onCombine));
  }

  // The tessellator keeps pointers to the coordinates and the vertex data
  // until the polygon ends: both live here, sized before the first vertex.
  std::vector<GLdouble> coords(size_t(count) * 3);
  Collector collector;
  collector.out = &triangles;
  collector.startSize = triangles.size();

  gluTessBeginPolygon(tess_, &collector);
  gluTessBeginContour(tess_);
  bool contourOpen = false;
  uint32_t contourFirst = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (contourOpen && indices[i] == contourFirst) {
      gluTessEndContour(tess_);
      gluTessBeginContour(tess_);
      contourOpen = false;
      continue;
    }
    if (!contourOpen) {
      contourOpen = true;
      contourFirst = indices[i];
    }
    const Vector3& p = points[indices[i]];
    GLdouble* c = &coords[size_t(i) * 3];
    c[0] = p.x;
    c[1] = p.y;
    c[2] = p.z;
    gluTessVertex(tess_, c, const_cast<uint32_t*>(&indices[i]));
  }
  gluTessEndContour(tess_);
  gluTessEndPolygon(tess_);

  if (collector.failed) {
    triangles.resize(collector.startSize);
    return false;
  }
  return true;
}

}  // namespace LW
