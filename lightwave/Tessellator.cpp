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
