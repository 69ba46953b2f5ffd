/*
 * Turns fractions of the render size into pixel viewports, clears a view by drawing one quad at
 * the far depth through the render state cache, draws mesh pieces with their materials, and
 * measures meshes. A brush picks its rectangle with viewFromTopLeft or viewAroundCentre, checks
 * hasArea, sets the viewport, clears it, draws, and then calls setFullViewport to put the viewport
 * back on the whole screen.
 */
#include "brushes/BrushView3D.h"

#include <algorithm>
#include <cmath>

#include "brushes/BrushDrawing.h"
#include "core/Bounds.h"
#include "core/Log.h"
#include "render/GL.h"
#include "render/Material.h"
#include "render/MeshPrimitive.h"
#include "render/RenderSize.h"
#include "render/RenderStateCache.h"

namespace krv {
namespace {

// The far end of the depth range in normalised device coordinates.
constexpr float kFarDepth = 1.0f;

// Casts toward zero, so -0.5 pixels becomes 0, not -1.
int truncated(float pixels) { return static_cast<int>(pixels); }

}  // namespace

ViewRect viewFromTopLeft(float left, float top, float width, float height) {
  const float w = static_cast<float>(renderWidth);
  const float h = static_cast<float>(renderHeight);
  // OpenGL counts y from the bottom, so the bottom edge is 1 - top - height: with a 600-pixel
  // height, top 0.25 and height 0.5 give y = 600 * 0.25 = 150.
  return {truncated(w * left), truncated(h * (1.0f - top - height)), truncated(w * width), truncated(h * height)};
}

ViewRect viewAroundCentre(float x, float y, float width, float height) {
  const float w = static_cast<float>(renderWidth);
  const float h = static_cast<float>(renderHeight);
  // Screen units -1 to 1 become 0 to 1 by (x + 1) / 2, then half the size is taken off: x 0 and
  // width 0.5 on an 800-pixel width give 800 * 0.25 = 200.
  return {truncated(w * ((x + 1.0f) / 2.0f - width / 2.0f)), truncated(h * ((y + 1.0f) / 2.0f - height / 2.0f)),
          truncated(w * width), truncated(h * height)};
}

void setViewport(const ViewRect& view) { glViewport(view.x, view.y, view.width, view.height); }

void setFullViewport() { glViewport(0, 0, renderWidth, renderHeight); }

void clearView(const Vector4* colour) {
  RenderStateCache& cache = *renderStateCache;
  useScreenUnits();
  // Without a colour, colour writes are masked so that only depth changes; the last line unmasks
  // them.
  if (!colour) cache.setColorMask(false, false, false, false);
  // Depth is only written while its test is on.
  cache.setDepthTest(true);
  cache.setDepthMask(true);
  cache.setDepthFunc(GL_ALWAYS);
  if (colour) glColor4fv(colour->data());
  endTexturing();
  // Corners bottom-left, top-left, top-right, bottom-right: clockwise, so
  // front-facing under the frame's culling.
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, kFarDepth);
  glVertex3f(-1.0f, 1.0f, kFarDepth);
  glVertex3f(1.0f, 1.0f, kFarDepth);
  glVertex3f(1.0f, -1.0f, kFarDepth);
  glEnd();
  if (!colour) cache.setColorMask(true, true, true, true);
}

void drawPieces(const MeshPrimitive& mesh, const std::vector<Material*>& materials, const Camera& camera,
                Material* only) {
  // Keeps the modulo below from dividing by zero.
  if (materials.empty()) return;
  const auto count = static_cast<int64_t>(materials.size());
  for (const MeshPrimitive::Piece& piece : mesh.pieces()) {
    if (!piece.data) continue;
    // A negative slot still names an entry.
    const int64_t slot = ((piece.materialSlot % count) + count) % count;
    Material* material = only ? only : materials[static_cast<size_t>(slot)];
    if (material) material->apply(camera, *piece.data);
  }
}

float meshSize(const AABox& bounds) {
  const auto absolute = [](const Vector3& v) { return Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; };
  const Vector3 lower = absolute(bounds.min), upper = absolute(bounds.max);
  const Vector3 larger = lower < upper ? upper : lower;
  return std::max({larger.x, larger.y, larger.z});
}

void reportOnce(bool& reported, const char* message, const std::string& name) {
  if (reported) return;
  log("Error !! %s: %s", message, name.c_str());
  reported = true;
}

}  // namespace krv
