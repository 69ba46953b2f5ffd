#pragma once
// How MeshPrimitive::rebuild cuts a mesh into pieces. Internal to the mesh
// code and its tests.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/MeshPrimitive.h"

namespace meshbuild {

// One piece per material slot that has triangles, in ascending slot order
// (signed). A piece's vertices are the distinct corner tuples of its
// triangles; indices are 32-bit from 65536 vertices, else 16-bit. The mesh
// must be consistent (RobustMesh::validate).
std::vector<MeshPrimitive::Piece> splitByMaterial(const krv::RobustMesh& mesh);

// Cuts `piece` in two at the vertex mean of its box's longest axis: each
// triangle goes whole to the side holding at least two of its vertices, each
// side gets its own vertices in order of first use. False (halves untouched)
// when one side would be empty.
bool splitAtMean(const MeshPiece& piece, MeshPiece& lower, MeshPiece& upper);

// Splits `piece` while it has MeshPrimitive::kSplitTriangleCount triangles
// or more, orders each final 16-bit list for the vertex cache and appends
// the results (lower halves first) to `out`.
void addPiece(int32_t slot, std::unique_ptr<MeshPiece> piece, std::vector<MeshPrimitive::Piece>& out);

}  // namespace meshbuild
