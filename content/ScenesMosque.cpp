// The prayer hall: a carpeted floor, two rows of columns carrying pointed
// arches, tiled wall bands, glowing windows in both side walls and two
// skylights, hanging lamps and the golden prayer niche at the far end. The
// camera walks slowly down the hall through the light shafts (the eight
// volume objects the show draws after the scene, made for the same windows).

#include <cmath>
#include <numbers>

#include "content/MeshShapes.h"
#include "content/Pictures.h"
#include "content/SceneSource.h"

namespace content {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kInnerWall = 9.8f;     // metres
constexpr float kHalfLength = 14.0f;   // metres
constexpr float kCeiling = 9.0f;       // metres
constexpr float kSill = 4.5f;          // metres
constexpr float kSpringing = 6.6f;     // metres
constexpr float kWindowHalfWidth = 0.8f;  // metres
constexpr float kWindowZ[] = {-5.0f, 0.0f, 5.0f};  // metres
constexpr float kSkylightX = 4.0f;     // metres, either side
constexpr float kSkylightZ = -6.0f;    // metres
constexpr float kSkylightRadius = 0.9f;  // metres
constexpr float kColumnX = 5.0f;       // metres, either side
constexpr float kColumnZ[] = {-10.0f, -6.0f, -2.0f, 2.0f, 6.0f, 10.0f};  // metres
constexpr float kColumnHeight = 4.6f;  // metres, to the capital
constexpr float kDuration = 32.6f;     // seconds the show plays the scene
const Vector3 kSun{0.9f, -1.0f, 0.25f};  // the light's travel through the windows

enum Surface : uint16_t { kFloor, kWalls, kTiles, kColumns, kArchRed, kArchCream, kWindows, kCeilingSurface, kNiche, kLamps, kSunPatch };

// The outline of a window in the wall plane x (pointed arch), as a fan.
std::vector<Vector3> windowOutline(float x, float z) {
  const float w = 2.0f * kWindowHalfWidth;
  std::vector<Vector3> outline;
  outline.push_back({x, kSill, z - kWindowHalfWidth});
  constexpr int kSteps = 4;
  for (int i = 0; i <= kSteps; ++i) {
    const float a = kPi / 3.0f * static_cast<float>(i) / kSteps;
    outline.push_back({x, kSpringing + w * std::sin(a), z + kWindowHalfWidth - w * std::cos(a)});
  }
  for (int i = kSteps - 1; i >= 0; --i) {
    const float a = kPi / 3.0f * static_cast<float>(i) / kSteps;
    outline.push_back({x, kSpringing + w * std::sin(a), z - kWindowHalfWidth + w * std::cos(a)});
  }
  outline.push_back({x, kSill, z + kWindowHalfWidth});
  return outline;
}

// A flat convex polygon as a fan of triangles (both faces are drawn).
Mesh fan(const std::vector<Vector3>& outline, uint16_t surface) {
  Mesh m;
  for (const Vector3& p : outline) m.addPoint(p);
  for (uint32_t i = 1; i + 1 < outline.size(); ++i) m.addTriangle(0, i, i + 1, surface);
  return m;
}

// A hexahedron with the topology of a box: corner i has bit 0 for the
// second side, bit 1 for the outer edge and bit 2 for the far end.
Mesh hexahedron(const Vector3 (&c)[8]) {
  Mesh m;
  for (const Vector3& p : c) m.addPoint(p);
  const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) m.addQuad(f[0], f[1], f[2], f[3]);
  m.orientOutward();
  return m;
}

// A pointed arch from (x, y0, z0) to (x, y0, z1) as voussoirs of alternate
// colours, `depth` thick across x and `band` deep.
Mesh pointedArch(float x, float y0, float z0, float z1, float depth, float band) {
  Mesh m;
  const float span = z1 - z0;
  constexpr int kStones = 5;  // per side
  for (int side = 0; side < 2; ++side) {
    // Each side is an arc of radius `span` about the other springing point.
    const float centreZ = side == 0 ? z1 : z0;
    const float sign = side == 0 ? -1.0f : 1.0f;
    for (int i = 0; i < kStones; ++i) {
      const float a0 = kPi / 3.0f * static_cast<float>(i) / kStones;
      const float a1 = kPi / 3.0f * static_cast<float>(i + 1) / kStones;
      Vector3 c[8];
      for (int k = 0; k < 8; ++k) {
        const float a = (k & 4) ? a1 : a0;
        const float r = (k & 2) ? span + band : span;
        const float px = x + ((k & 1) ? depth : -depth) * 0.5f;
        c[k] = {px, y0 + r * std::sin(a), centreZ + sign * r * std::cos(a)};
      }
      Mesh stone = hexahedron(c);
      stone.setSurface((i + side) % 2 == 0 ? kArchRed : kArchCream);
      m.append(stone);
    }
  }
  return m;
}

// A flat rectangle from `corner` along `u` and `v` as a grid of nu x nv
// cells, facing the side of `facing`.
Mesh grid(const Vector3& corner, const Vector3& u, const Vector3& v, int nu, int nv, const Vector3& facing,
          uint16_t surface) {
  Mesh m;
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i)
      m.addPoint(corner + u * (static_cast<float>(i) / nu) + v * (static_cast<float>(j) / nv));
  const bool flipped = dot(cross(u, v), facing) < 0.0f;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      const uint32_t a = static_cast<uint32_t>(j * (nu + 1) + i), b = a + 1, c = a + static_cast<uint32_t>(nu) + 2,
                     d = a + static_cast<uint32_t>(nu) + 1;
      if (flipped)
        m.addQuad(a, d, c, b, surface);
      else
        m.addQuad(a, b, c, d, surface);
    }
  return m;
}

// Floor, walls and ceiling, facing into the hall, in cells of about 2 m so
// the baked light can vary across them.
Mesh hall() {
  Mesh m;
  const float w = kInnerWall, l = kHalfLength, h = kCeiling;
  m.append(grid({-w, 0, -l}, {2 * w, 0, 0}, {0, 0, 2 * l}, 10, 14, {0, 1, 0}, kFloor));
  m.append(grid({-w, h, -l}, {2 * w, 0, 0}, {0, 0, 2 * l}, 5, 7, {0, -1, 0}, kCeilingSurface));
  m.append(grid({-w, 0, -l}, {0, h, 0}, {0, 0, 2 * l}, 5, 14, {1, 0, 0}, kWalls));
  m.append(grid({w, 0, -l}, {0, h, 0}, {0, 0, 2 * l}, 5, 14, {-1, 0, 0}, kWalls));
  m.append(grid({-w, 0, -l}, {2 * w, 0, 0}, {0, h, 0}, 10, 5, {0, 0, 1}, kWalls));
  m.append(grid({-w, 0, l}, {2 * w, 0, 0}, {0, h, 0}, 10, 5, {0, 0, -1}, kWalls));
  return m;
}

}  // namespace

SceneSource buildMosque() {
  SceneSource source;
  Mesh mesh = hall();

  // Tiled band along the walls.
  constexpr float kBand = 1.4f;  // metres high
  constexpr float kInset = 0.05f;  // metres off the wall
  Mesh band;
  band.append(makeBox({-kInnerWall, 0.0f, -kHalfLength + kInset}, {-kInnerWall + kInset, kBand, kHalfLength - kInset}));
  band.append(makeBox({kInnerWall - kInset, 0.0f, -kHalfLength + kInset}, {kInnerWall, kBand, kHalfLength - kInset}));
  band.append(makeBox({-kInnerWall + kInset, 0.0f, -kHalfLength}, {kInnerWall - kInset, kBand, -kHalfLength + kInset}));
  band.setSurface(kTiles);
  mesh.append(band);

  // Columns with bases and capitals, and the arches they carry.
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * kColumnX;
    for (float z : kColumnZ) {
      Mesh column = makeCylinder({x, 0.4f, z}, 0.3f, kColumnHeight - 0.4f, 12);
      column.append(makeBox({x - 0.45f, 0.0f, z - 0.45f}, {x + 0.45f, 0.4f, z + 0.45f}));
      column.append(makeBox({x - 0.5f, kColumnHeight, z - 0.5f}, {x + 0.5f, kColumnHeight + 0.4f, z + 0.5f}));
      column.setSurface(kColumns);
      mesh.append(column);
    }
    for (size_t i = 0; i + 1 < std::size(kColumnZ); ++i)
      mesh.append(pointedArch(x, kColumnHeight + 0.4f, kColumnZ[i] + 0.45f, kColumnZ[i + 1] - 0.45f, 0.6f, 0.45f));
    // The wall above the arches, up to the ceiling beam.
    Mesh beam = makeBox({x - 0.3f, kColumnHeight + 3.1f, -kHalfLength}, {x + 0.3f, kColumnHeight + 3.6f, kHalfLength});
    beam.setSurface(kArchCream);
    mesh.append(beam);
  }

  // Windows and skylights glow; their outlines are those of the light shafts.
  for (float side : {-1.0f, 1.0f})
    for (float z : kWindowZ) mesh.append(fan(windowOutline(side * (kInnerWall - 0.02f), z), kWindows));
  for (float side : {-1.0f, 1.0f}) {
    std::vector<Vector3> disc;
    for (int i = 0; i < 8; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
      disc.push_back({side * kSkylightX + kSkylightRadius * std::cos(a), kCeiling - 0.02f,
                      kSkylightZ + kSkylightRadius * std::sin(a)});
    }
    mesh.append(fan(disc, kWindows));
  }

  // Sunlit patches where the window shafts meet the floor.
  const Vector3 sun = normalize(kSun);
  for (float side : {-1.0f, 1.0f})
    for (float z : kWindowZ) {
      std::vector<Vector3> patch;
      for (const Vector3& p : windowOutline(-kInnerWall, z)) {
        const float t = (p.y - 0.02f) / -sun.y;
        Vector3 q = p + sun * t;
        q.x *= side;
        patch.push_back(q);
      }
      mesh.append(fan(patch, kSunPatch));
    }

  // The prayer niche in the far wall: a golden pointed arch with a frame.
  Mesh niche = fan(windowOutline(0.0f, 0.0f), kNiche);
  for (Vector3& p : niche.points) p = {p.z * 1.3f, (p.y - kSill) * 1.2f + 0.4f, kHalfLength - 0.03f};
  mesh.append(niche);
  Mesh frame = pointedArch(0.0f, 0.4f + (kSpringing - kSill) * 1.2f, -1.1f, 1.1f, 0.3f, 0.3f);
  for (Vector3& p : frame.points) p = {p.z, p.y, kHalfLength - 0.15f + p.x};
  frame.orientOutward();
  mesh.append(frame);

  // Hanging lamps down the middle of the hall.
  const float lampZ[] = {-9.0f, -3.0f, 3.0f, 9.0f};
  for (float z : lampZ) {
    Mesh lamp = transformed(makeIcosphere(0.35f, 1), {0.0f, 4.2f, z});
    lamp.setSurface(kLamps);
    Mesh chain = makeCylinder({0.0f, 4.5f, z}, 0.03f, kCeiling - 4.5f, 4);
    chain.setSurface(kColumns);
    mesh.append(lamp);
    mesh.append(chain);
  }

  BakeLighting lighting;
  lighting.ambient = {0.34f, 0.29f, 0.24f};
  lighting.groundShare = 0.75f;
  for (float z : lampZ) lighting.lights.push_back({{0.0f, 4.0f, z}, {0.75f, 0.5f, 0.25f}, false, 7.0f});
  for (float side : {-1.0f, 1.0f}) {
    for (float z : kWindowZ) lighting.lights.push_back({{side * 8.5f, 6.0f, z}, {0.5f, 0.46f, 0.38f}, false, 9.0f});
    lighting.lights.push_back({{side * 1.5f, 2.0f, 1.0f}, {0.35f, 0.3f, 0.22f}, false, 9.0f});
  }
  lighting.lights.push_back({{0.0f, 3.0f, 12.5f}, {0.6f, 0.45f, 0.2f}, false, 6.0f});

  std::vector<BakeSurface> surfaces(11);
  surfaces[kFloor] = bakeSurface("Tapis", {1, 1, 1}, 0.0f, false, false, BakeTexture{"mosquee_tapis.jpg", 2.0f});
  surfaces[kWalls] = bakeSurface("Murs", {0.9f, 0.8f, 0.64f});
  surfaces[kTiles] = bakeSurface("Zellige", {1, 1, 1}, 0.1f, false, false, BakeTexture{"mosquee_zellige.jpg", 0.7f});
  surfaces[kColumns] = bakeSurface("Marbre", {0.95f, 0.93f, 0.88f}, 0.0f, true);
  surfaces[kArchRed] = bakeSurface("ArcRouge", {0.72f, 0.22f, 0.15f});
  surfaces[kArchCream] = bakeSurface("ArcCreme", {0.95f, 0.87f, 0.7f});
  surfaces[kWindows] = bakeSurface("Vitraux", {1.0f, 0.95f, 0.82f}, 1.0f, false, true);
  surfaces[kCeilingSurface] = bakeSurface("Plafond", {0.55f, 0.38f, 0.24f});
  surfaces[kNiche] = bakeSurface("Mihrab", {0.95f, 0.75f, 0.35f}, 0.45f, false, true);
  surfaces[kLamps] = bakeSurface("Lampes", {1.0f, 0.75f, 0.4f}, 1.0f, true);
  surfaces[kSunPatch] = bakeSurface("Soleil", {1, 1, 1}, 1.0f, false, true, BakeTexture{"mosquee_tapis.jpg", 2.0f});
  source.objects.push_back({"mosquee_salle.lwo", bakeObject(mesh, surfaces, lighting)});
  source.pictures.push_back({"mosquee_tapis.jpg", paintCarpet});
  source.pictures.push_back({"mosquee_zellige.jpg", paintZellige});

  LwsScene& s = source.scene;
  s.lastFrame = static_cast<int32_t>(kDuration * 30.0f);
  s.backdropColour = {0.1f, 0.08f, 0.06f};
  s.ambientColour = {1.0f, 0.9f, 0.75f};
  s.ambientIntensity = 0.3f;
  LwsObject hallItem;
  hallItem.file = "mosquee_salle.lwo";
  hallItem.motion = LwsMotion::still({0, 0, 0});
  s.objects.push_back(std::move(hallItem));

  // The sun, behind the left windows.
  LwsLight sunLight;
  sunLight.name = "Soleil";
  sunLight.type = LwsLight::kDistant;
  sunLight.colour = {1.0f, 0.92f, 0.75f};
  sunLight.motion = LwsMotion::still({-20.0f, 25.0f, -5.0f}, aimAt({-20.0f, 25.0f, -5.0f}, {0, 0, 0}));
  s.lights.push_back(sunLight);

  // The walk: down the hall, turning to each side's light, ending before the niche.
  struct Stop {
    float time;
    Vector3 eye, target;
  };
  const Stop walk[] = {
      {0.0f, {0.5f, 1.8f, -13.0f}, {-1.5f, 4.0f, 0.0f}},
      {8.0f, {2.0f, 2.0f, -9.0f}, {-4.0f, 3.5f, 2.0f}},
      {16.0f, {-1.5f, 2.3f, -4.0f}, {4.0f, 3.5f, 6.0f}},
      {24.0f, {1.0f, 2.0f, 1.0f}, {-3.0f, 3.0f, 9.0f}},
      {kDuration, {0.0f, 1.8f, 6.5f}, {0.0f, 2.8f, 14.0f}},
  };
  LwsCamera camera;
  camera.zoomFactor = 1.25f;
  camera.nearClip = 0.1f;
  camera.farClip = 80.0f;
  camera.motion = LwsMotion::still({0, 0, 0}, {0, 0, 0}, false);
  camera.motion.clearKeys();
  for (const Stop& stop : walk) {
    lookFrom(camera.motion, stop.time, stop.eye, stop.target);
  }
  s.cameras.push_back(std::move(camera));
  return source;
}

}  // namespace content
