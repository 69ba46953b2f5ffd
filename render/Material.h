#pragma once
// Stand-alone materials, made by the show script for the mesh brushes: each
// draws one mesh piece directly, with the camera the brush draws through.
// `krv::Mat_Lit` lights the piece with the fixed-function pipeline; the
// glowing light volume is krv::Mat_Volumetric (render/Mat_Volumetric.h).
//
// The lights themselves are set up by the brush that uses the material.
// An apply leaves the client arrays off.

#include "core/Vector.h"

class Camera;
struct MeshPiece;

namespace krv {

class Material {
 public:
  virtual ~Material();
  // Sets the material's state and draws `piece`. A piece whose arrays do not
  // match its counts is not drawn.
  virtual void apply(const Camera& camera, const MeshPiece& piece) = 0;
};

class Mat_Lit : public Material {
 public:
  void apply(const Camera& camera, const MeshPiece& piece) override;

  Vector4 ambient{0.2f, 0.2f, 0.2f, 1.0f};   // RGBA 0..1
  Vector4 diffuse{0.8f, 0.8f, 0.8f, 1.0f};   // RGBA 0..1
  Vector4 specular{0.0f, 0.0f, 0.0f, 1.0f};  // RGBA 0..1
  // 0..1, sent as shininess x 128. Set by the owner before use.
  float shininess = 0.0f;
};

// True when the arrays of `piece` hold what its counts say (sizes only; the
// indices are trusted, MeshPrimitive builds them).
bool pieceArraysMatch(const MeshPiece& piece);

}  // namespace krv
