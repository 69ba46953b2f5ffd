#pragma once
// What the scene and mesh brushes share: their view rectangle on the screen
// (a viewport in pixels, put back to the whole screen afterwards), the
// clearing of that view by one quad at the far depth, the drawing of a mesh's
// pieces with stand-alone materials, and the size that frames a mesh.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Vector.h"

struct AABox;
class Camera;
class MeshPrimitive;

namespace krv {

class Material;

// A viewport in pixels, from the bottom-left corner as OpenGL counts.
struct ViewRect {
  int x = 0;       // pixels
  int y = 0;       // pixels
  int width = 0;   // pixels
  int height = 0;  // pixels

  // A view with no area draws nothing; a negative size would be refused by
  // OpenGL, which would then keep drawing into the whole screen.
  bool hasArea() const { return width > 0 && height > 0; }
};

// The viewport of a view whose left and top edges and size are fractions of
// the render size, measured from the screen's top-left corner. Values are
// truncated to whole pixels.
ViewRect viewFromTopLeft(float left, float top, float width, float height);
// The viewport of a view centred at (x, y) in screen units (-1 to 1, from the
// bottom left) whose size is a fraction of the render size.
ViewRect viewAroundCentre(float x, float y, float width, float height);

void setViewport(const ViewRect& view);
// The viewport back on the whole render size.
void setFullViewport();

// Fills the viewport with one quad at the far depth, drawn whatever the
// depth buffer holds: the view's depth is reset to the far value, and its
// colour becomes `colour` when given, else stays as it is. Leaves
// projection and model-view at identity, texturing off on every unit, the
// depth function at always and the colour writes on.
void clearView(const Vector4* colour);

// Draws every piece of `mesh` with `materials`[slot mod size] through
// `camera`, or with `only` for every piece when given; an empty list (or a
// null entry) draws nothing for those pieces.
void drawPieces(const MeshPrimitive& mesh, const std::vector<Material*>& materials, const Camera& camera,
                Material* only = nullptr);

// The size of a mesh with that box: of the absolute minimum and maximum
// corners, the larger in lexicographic order, and of that its largest
// component. The brushes frame their meshes by it.
float meshSize(const AABox& bounds);

// Logs `message` (a scene or mesh name is appended) the first time only: the
// brush's `reported` flag is set, so a missing resource is told once, not
// every frame.
void reportOnce(bool& reported, const char* message, const std::string& name);

}  // namespace krv
