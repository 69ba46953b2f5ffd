// The intro's object: a trefoil knot tube, turning in three mesh brushes.

#include <cmath>
#include <numbers>

#include "content/MeshShapes.h"
#include "content/Objects.h"

namespace content {

namespace {

constexpr int kCurvePoints = 200;      // samples along the knot
constexpr int kTubeSides = 12;         // 200 x 12 x 2 = 4800 triangles
constexpr float kTorusRadius = 2.0f;   // metres, radius of the torus the knot winds on
constexpr float kWindingRadius = 0.9f; // metres, radius of the winding about the torus
constexpr float kTubeRadius = 0.38f;   // metres
constexpr int kTurnsAround = 2;        // the knot goes twice around the torus axis...
constexpr int kTurnsThrough = 3;       // ...while winding three times through its hole

// A rainbow along the knot, for renderers that use vertex colours.
Vector4 hueColour(float t) {
  constexpr float kThird = 2.0f * std::numbers::pi_v<float> / 3.0f;
  const float a = 2.0f * std::numbers::pi_v<float> * t;
  return {0.6f + 0.4f * std::cos(a), 0.6f + 0.4f * std::cos(a - kThird), 0.6f + 0.4f * std::cos(a + kThird), 1.0f};
}

}  // namespace

LwoObject buildIntroKnot() {
  std::vector<Vector3> curve;
  for (int i = 0; i < kCurvePoints; ++i) {
    const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kCurvePoints;
    const float r = kTorusRadius + kWindingRadius * std::cos(kTurnsThrough * t);
    curve.push_back({r * std::cos(kTurnsAround * t), r * std::sin(kTurnsAround * t),
                     kWindingRadius * std::sin(kTurnsThrough * t)});
  }
  const Mesh mesh = makeClosedTube(curve, kTubeRadius, kTubeSides);

  LwoSurface surface;
  surface.name = "Noeud";
  surface.colour = {0.55f, 0.8f, 1.0f};
  surface.diffuse = 0.9f;
  surface.specular = 0.5f;
  surface.vertexColourMap = "Teinte";
  LwoObject o = toLwo(mesh, {surface});

  // Points are laid out ring by ring along the curve.
  LwoColourMap colours{"Teinte", false, {}};
  for (size_t i = 0; i < mesh.points.size(); ++i)
    colours.rgba.push_back(hueColour(static_cast<float>(i / kTubeSides) / kCurvePoints));
  o.colourMaps.push_back(std::move(colours));
  return o;
}

}  // namespace content
