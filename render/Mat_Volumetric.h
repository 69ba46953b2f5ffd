#pragma once
// A glowing light volume: a closed mesh drawn so that its brightness follows
// its thickness as seen from the camera. The back faces write their view
// depth into the alpha channel, the front faces subtract theirs (reverse
// subtract blending), and the volume colour is then added in proportion to
// the alpha left, the thickness. A volume that reaches behind the eye has
// the missing front faces made up through the stencil buffer.
//
// Needs a blend equation with subtraction (GL_ARB_imaging, or
// GL_EXT_blend_subtract with its GL_EXT_blend_minmax entry point); without
// one nothing is drawn.

#include <cstdint>
#include <vector>

#include "render/Material.h"

namespace krv {

class Mat_Volumetric : public Material {
 public:
  void apply(const Camera& camera, const MeshPiece& piece) override;

  Vector3 colour{1.0f, 1.0f, 1.0f};  // volume colour, RGB 0..1

  // Whether this driver offers what apply needs.
  static bool blendEquationAvailable();

  // Brightness added per world unit of thickness (the colour is scaled by
  // thickness x this).
  static constexpr float kGlowPerUnit = 10.0f;
};

}  // namespace krv
