// The shadow part's objects: the show's emblem, a sixteen-point wind rose
// about one metre across its longest points with a ring through its points,
// and three small solids that orbit it (the brush scales them by a tenth).

#include "content/MeshShapes.h"
#include "content/Objects.h"

namespace content {

namespace {

// Point lengths of the rose, clockwise from north: cardinal, minor,
// intercardinal, minor, ... (metres).
constexpr float kCardinal = 1.0f;
constexpr float kIntercardinal = 0.7f;
constexpr float kMinor = 0.46f;
constexpr float kValley = 0.15f;         // metres
constexpr float kHalfThickness = 0.05f;  // metres
constexpr float kRidgeHeight = 0.14f;    // metres
constexpr float kRingRadius = 0.6f;      // metres
constexpr float kRingTube = 0.035f;      // metres
constexpr int kRingSegments = 48;
constexpr int kRingSides = 8;

LwoSurface surface(const char* name, Vector3 colour, float specular) {
  LwoSurface s;
  s.name = name;
  s.colour = colour;
  s.diffuse = 0.85f;
  s.specular = specular;
  return s;
}

}  // namespace

LwoObject buildEmblem() {
  std::vector<float> lengths;
  constexpr int kPoints = 16;
  for (int i = 0; i < kPoints; ++i)
    lengths.push_back(i % 4 == 0 ? kCardinal : i % 2 == 0 ? kIntercardinal : kMinor);
  Mesh rose = makeStarSolid(lengths, kValley, kHalfThickness, kRidgeHeight);
  Mesh ring = makeTorus(kRingRadius, kRingTube, kRingSegments, kRingSides);
  ring.setSurface(2);
  rose.append(ring);
  return toLwo(rose, {surface("RoseClaire", {0.95f, 0.85f, 0.55f}, 0.6f),
                      surface("RoseSombre", {0.55f, 0.35f, 0.18f}, 0.4f),
                      surface("Tranche", {0.8f, 0.65f, 0.3f}, 0.7f)});
}

LwoObject buildOrbiter(int number) {
  switch (number) {
    case 1:  // a cut gem
      return toLwo(makeBipyramid(0.8f, 0.45f, -1.0f, 8), {surface("Gemme", {0.3f, 0.7f, 0.9f}, 0.8f)});
    case 2:  // a bead
      return toLwo(makeIcosphere(0.8f, 1), {surface("Perle", {0.9f, 0.9f, 0.95f}, 0.9f)});
    default: {  // a small four-point rose
      Mesh star = makeStarSolid({1.0f, 1.0f, 1.0f, 1.0f}, 0.3f, 0.12f, 0.2f);
      star.setSurface(0);
      return toLwo(star, {surface("Etoile", {0.95f, 0.6f, 0.25f}, 0.6f)});
    }
  }
}

}  // namespace content
