/*
 * Checks a piece's arrays against its counts, and draws its indexed triangles from whatever client
 * arrays the caller has bound. consistent demands exact sizes, the index width that vertexCount
 * calls for, and every index in range. drawMeshPiece only checks that the chosen index list is
 * long enough.
 */
#include "render/MeshPiece.h"

#include "render/GL.h"

bool MeshPiece::consistent() const {
  const size_t v = vertexCount;
  // These are exact sizes, not minimums: with vertexCount 10, positions must hold exactly 30
  // floats. An empty normals or colours array means the piece lacks that attribute.
  if (positions.size() != 3 * v) return false;
  if (!normals.empty() && normals.size() != 3 * v) return false;
  if (!colours.empty() && colours.size() != v) return false;
  if (texCoords.size() != texCoordSetCount) return false;
  for (const std::vector<float>& set : texCoords) {
    if (set.size() != 2 * v) return false;
  }
  const size_t n = 3 * size_t(triangleCount);
  // The count fixes the width, so a piece with 70000 vertices must fill only indices32 and leave
  // indices16 empty.
  if (vertexCount >= kIndex32Threshold) {
    if (indices32.size() != n || !indices16.empty()) return false;
    for (uint32_t i : indices32) {
      if (i >= vertexCount) return false;
    }
  } else {
    if (indices16.size() != n || !indices32.empty()) return false;
    for (uint16_t i : indices16) {
      if (i >= vertexCount) return false;
    }
  }
  return true;
}

void drawMeshPiece(const MeshPiece& piece) {
  const size_t count = 3 * size_t(piece.triangleCount);
  // This also keeps vertexCount - 1 below from wrapping round for an empty piece.
  if (count == 0 || piece.vertexCount == 0) return;
  GLenum type;
  const void* indices;
  if (piece.uses32BitIndices()) {
    if (piece.indices32.size() < count) return;
    type = GL_UNSIGNED_INT;
    indices = piece.indices32.data();
  } else {
    if (piece.indices16.size() < count) return;
    type = GL_UNSIGNED_SHORT;
    indices = piece.indices16.data();
  }
  // The range's end is the last vertex used (inclusive), not the count.
  if (has_EXT_draw_range_elements && glDrawRangeElementsEXT != nullptr) {
    glDrawRangeElementsEXT(GL_TRIANGLES, 0, piece.vertexCount - 1, GLsizei(count), type, indices);
  } else {
    glDrawElements(GL_TRIANGLES, GLsizei(count), type, indices);
  }
}
