#pragma once
// One drawable chunk of a mesh: unified vertex arrays (one value of every
// present attribute per vertex) and an indexed triangle list. Made by
// MeshPrimitive::rebuild; drawn by the scene materials through
// MeshPrimitive::RenderSubMesh and by the stand-alone materials directly.

#include <cstdint>
#include <vector>

#include "core/Bounds.h"

struct MeshPiece {
  // Vertex counts from which the triangles need 32-bit indices.
  static constexpr uint32_t kIndex32Threshold = 65536;  // vertices
  // Texture coordinate sets a piece can carry (the mesh channels).
  static constexpr uint32_t kMaxTexCoordSets = 8;

  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;
  uint32_t texCoordSetCount = 0;

  std::vector<float> positions;               // 3 per vertex
  std::vector<float> normals;                 // 3 per vertex, or empty
  // Packed colours, 8 bits per component, bytes in memory R, G, B, A: drawn
  // as 4 unsigned bytes per vertex. Empty when the mesh has none.
  std::vector<uint32_t> colours;
  std::vector<std::vector<float>> texCoords;  // texCoordSetCount sets of 2 per vertex
  // Exactly one of the index lists holds 3 * triangleCount entries: the
  // 32-bit one when vertexCount >= kIndex32Threshold, else the 16-bit one.
  std::vector<uint32_t> indices32;
  std::vector<uint16_t> indices16;
  AABox box;                                  // bounds of the positions

  bool hasNormals() const { return !normals.empty(); }
  bool hasColours() const { return !colours.empty(); }
  bool uses32BitIndices() const { return !indices32.empty(); }

  // True when every array has the size the counts give and every index is
  // below vertexCount. Pieces made by MeshPrimitive always are.
  bool consistent() const;
};

// Draws the piece's triangle list from whatever arrays are bound, with its
// 32-bit indices when it has them, else its 16-bit ones: through the ranged
// draw call (range 0 to vertexCount - 1) when GL_EXT_draw_range_elements is
// usable, else the plain indexed draw. Does not lock the arrays.
void drawMeshPiece(const MeshPiece& piece);
