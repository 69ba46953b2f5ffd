// The mosque's light shafts. The prayer hall they are made for: y up, floor
// at y = 0, side walls at x = -10 and x = +10 (inner faces at +/-9.8), three
// pointed-arch windows in each side wall centred at z = -5, 0 and 5, sills at
// y = 4.5; two round skylights in the ceiling (y = 9) at x = -/+4, z = -6.
// The sun falls through the windows of one wall and, mirrored, of the other.

#include <cmath>
#include <numbers>

#include "content/MeshShapes.h"
#include "content/Objects.h"

namespace content {

namespace {

constexpr float kWallX = -9.8f;          // metres, inner face of the lit wall
constexpr float kSill = 4.5f;            // metres
constexpr float kSpringing = 6.6f;       // metres, where the arch starts
constexpr float kWindowHalfWidth = 0.8f; // metres
constexpr int kArcSteps = 4;             // outline points per side of the arch
constexpr float kFloor = -0.1f;          // metres, just under the floor so the shaft meets it cleanly
constexpr float kCeiling = 9.0f;         // metres
constexpr float kSkylightX = -4.0f;      // metres
constexpr float kSkylightZ = -6.0f;      // metres
constexpr float kSkylightRadius = 0.9f;  // metres
constexpr int kSkylightSides = 8;
const Vector3 kWindowSun{0.9f, -1.0f, 0.25f};   // direction of the light through the windows
const Vector3 kSkylightSun{0.35f, -1.0f, 0.15f}; // direction of the light through the skylight
constexpr float kWindowCentres[] = {-5.0f, 0.0f, 5.0f};  // metres along z

// The outline of an equilateral pointed arch over a rectangle, in the plane
// x = kWallX, in order round its edge.
std::vector<Vector3> archOutline(float centreZ) {
  const float w = 2.0f * kWindowHalfWidth;
  std::vector<Vector3> outline;
  outline.push_back({kWallX, kSill, centreZ - kWindowHalfWidth});
  // Left side of the arch: centred on the right springing point, radius w.
  for (int i = 0; i <= kArcSteps; ++i) {
    const float a = std::numbers::pi_v<float> / 3.0f * static_cast<float>(i) / kArcSteps;  // 0..60 degrees
    outline.push_back({kWallX, kSpringing + w * std::sin(a), centreZ + kWindowHalfWidth - w * std::cos(a)});
  }
  // Right side, mirrored, from just after the apex down to the springing.
  for (int i = kArcSteps - 1; i >= 0; --i) {
    const float a = std::numbers::pi_v<float> / 3.0f * static_cast<float>(i) / kArcSteps;
    outline.push_back({kWallX, kSpringing + w * std::sin(a), centreZ - kWindowHalfWidth + w * std::cos(a)});
  }
  outline.push_back({kWallX, kSill, centreZ + kWindowHalfWidth});
  return outline;
}

std::vector<Vector3> skylightOutline() {
  std::vector<Vector3> outline;
  for (int i = 0; i < kSkylightSides; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSkylightSides;
    outline.push_back({kSkylightX + kSkylightRadius * std::cos(a), kCeiling, kSkylightZ + kSkylightRadius * std::sin(a)});
  }
  return outline;
}

}  // namespace

LwoObject buildLightShaft(LightShaft shaft, bool mirrored) {
  Mesh mesh = shaft == LightShaft::Ceiling
                  ? makeLightShaft(skylightOutline(), normalize(kSkylightSun), kFloor)
                  : makeLightShaft(archOutline(kWindowCentres[static_cast<int>(shaft)]), normalize(kWindowSun), kFloor);
  if (mirrored) mesh = mesh.mirroredX();
  LwoSurface light;
  light.name = "Lumiere";
  light.colour = {1.0f, 0.92f, 0.75f};
  light.diffuse = 1.0f;
  light.sidedness = 3;
  return toLwo(mesh, {light});
}

}  // namespace content
