// Stand-alone materials: the base and the fixed-function lit material.
#include "render/Material.h"

#include <algorithm>

#include "render/GL.h"
#include "render/MeshPiece.h"
#include "render/RenderStateCache.h"

namespace krv {

namespace {

// OpenGL's largest specular exponent; the material's 0..1 shininess maps
// onto 0..kMaxShininess.
constexpr float kMaxShininess = 128.0f;
// Tightly packed position and normal arrays: three floats per vertex.
constexpr GLsizei kVec3Stride = 3 * sizeof(float);  // bytes

}  // namespace

Material::~Material() = default;

bool pieceArraysMatch(const MeshPiece& piece) {
  const size_t vertices = piece.vertexCount;
  const size_t corners = size_t{3} * piece.triangleCount;
  if (piece.positions.size() < 3 * vertices) return false;
  if (piece.hasNormals() && piece.normals.size() < 3 * vertices) return false;
  if (piece.hasColours() && piece.colours.size() < vertices) return false;
  if (piece.uses32BitIndices()) return piece.indices32.size() >= corners;
  return piece.indices16.size() >= corners;
}

void Mat_Lit::apply(const Camera& /*camera*/, const MeshPiece& piece) {
  if (piece.vertexCount == 0 || piece.triangleCount == 0 || !pieceArraysMatch(piece)) return;
  RenderStateCache& cache = *renderStateCache;

  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular.data());
  // Truncated like the integer the driver takes; kept inside what it accepts.
  const float exponent = std::clamp(shininess * kMaxShininess, 0.0f, kMaxShininess);
  glMateriali(GL_FRONT, GL_SHININESS, static_cast<GLint>(exponent));

  // A scene drawn before may have left texture units and their coordinate
  // arrays on, and vertex colours; a lit piece has none of them.
  cache.setTextureUnits(0);
  cache.setTexCoordArrays(0);
  cache.setColorArray(false);

  if (piece.hasNormals()) {
    cache.normalPointer(GL_FLOAT, kVec3Stride, piece.normals.data());
    cache.setNormalArray(true);
  } else {
    cache.setNormalArray(false);
  }
  cache.vertexPointer(3, GL_FLOAT, kVec3Stride, piece.positions.data());
  cache.setVertexArray(true);

  const bool lock = has_EXT_compiled_vertex_array && glLockArraysEXT != nullptr && glUnlockArraysEXT != nullptr;
  if (lock) glLockArraysEXT(0, static_cast<GLsizei>(piece.vertexCount));
  drawMeshPiece(piece);
  if (lock) glUnlockArraysEXT();

  cache.setNormalArray(false);
  cache.setVertexArray(false);
  glDisable(GL_NORMALIZE);
  glDisable(GL_LIGHTING);
}

}  // namespace krv
