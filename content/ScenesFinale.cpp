// The finale: the show's compass rose, golden and twelve metres across,
// floats over a sea drawn as a chart at dawn, turning slowly and rising and
// falling with each bar. Four small solids circle it, swelling on the beat,
// and the sun flares low on the horizon. Four cameras fill the four quarters
// of the screen: a wide orbit, a view straight down on the rose, one that
// rides along with the gem, and one that closes in on the rose's heart for
// the last white flash.

#include <cmath>
#include <numbers>

#include "content/MeshShapes.h"
#include "content/Pictures.h"
#include "content/SceneSource.h"

namespace content {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDuration = 75.0f;   // seconds the show plays the scene
constexpr float kBar = 1.875f;       // seconds: the finale's 128 beats a minute
constexpr float kBeat = kBar / 4.0f; // seconds
constexpr float kStep = kBar / 2.0f; // seconds between path keys
constexpr int kOrbiters = 4;
constexpr float kSeaLevel = -2.0f;   // metres

enum RoseSurface : uint16_t { kLight, kShade, kRim, kRing };

// Where orbiter `i` is at `time`.
Vector3 orbit(int i, float time) {
  const float radius = 11.0f + 1.5f * static_cast<float>(i);
  const float turn = (i % 2 == 0 ? 1.0f : -1.0f) * 2.0f * kPi / (4.0f * kBar * (1.0f + 0.5f * static_cast<float>(i)));
  const float a = static_cast<float>(i) * kPi * 0.5f + turn * time;
  return {radius * std::cos(a), 2.0f + 1.5f * std::sin(time * 2.0f * kPi / (2.0f * kBar) + static_cast<float>(i)),
          radius * std::sin(a)};
}

}  // namespace

SceneSource buildFinale() {
  SceneSource source;

  // The dawn: a sun low in front, a cool sky behind.
  BakeLighting dawn;
  dawn.ambient = {0.42f, 0.4f, 0.45f};
  dawn.lights.push_back({{0.3f, 0.6f, 1.0f}, {0.85f, 0.7f, 0.5f}});
  dawn.lights.push_back({{-0.5f, 0.8f, -0.6f}, {0.25f, 0.3f, 0.45f}});

  // The rose, lying flat, with a ring round it.
  {
    std::vector<float> lengths;
    for (int i = 0; i < 16; ++i) lengths.push_back(i % 4 == 0 ? 7.0f : i % 2 == 0 ? 4.8f : 3.2f);
    Mesh rose = makeStarSolid(lengths, 2.0f, 0.3f, 1.1f);
    Mesh ring = makeTorus(8.2f, 0.22f, 48, 6);
    ring.setSurface(kRing);
    rose.append(ring);
    // From the plane z = 0 to the plane y = 0: swapping two axes mirrors the
    // mesh, so its faces are turned back out.
    for (Vector3& p : rose.points) p = {p.x, p.z, p.y};
    rose.flip();
    std::vector<BakeSurface> surfaces = {bakeSurface("RoseClaire", {1.0f, 0.86f, 0.5f}, 0.1f),
                                         bakeSurface("RoseSombre", {0.75f, 0.45f, 0.2f}, 0.05f),
                                         bakeSurface("Tranche", {0.9f, 0.7f, 0.35f}),
                                         bakeSurface("Anneau", {0.85f, 0.85f, 0.9f}, 0.1f, true)};
    source.objects.push_back({"rose.lwo", bakeObject(rose, surfaces, dawn)});
  }

  // The sea: a chart, fading into the haze.
  {
    Mesh sea;
    constexpr int kCells = 16;
    constexpr float kHalf = 160.0f;  // metres
    for (int j = 0; j <= kCells; ++j)
      for (int i = 0; i <= kCells; ++i)
        sea.addPoint({-kHalf + 2.0f * kHalf * static_cast<float>(i) / kCells, kSeaLevel,
                      -kHalf + 2.0f * kHalf * static_cast<float>(j) / kCells});
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        const uint32_t a = static_cast<uint32_t>(j * (kCells + 1) + i);
        sea.addQuad(a, a + kCells + 1, a + kCells + 2, a + 1);  // facing up
      }
    source.objects.push_back(
        {"mer.lwo", bakeObject(sea, {bakeSurface("Carte", {1, 1, 1}, 0.3f, false, false, BakeTexture{"fin2_carte.jpg", 24.0f})},
                               dawn)});
    source.pictures.push_back({"fin2_carte.jpg", paintChartGrid});
  }

  // The sky: gold at the horizon in front, blue above and behind.
  {
    Mesh dome = makeIcosphere(300.0f, 2);
    dome.flip();
    std::vector<Vector3> tint;
    for (const Vector3& p : dome.points) {
      const Vector3 d = p / 300.0f;
      const float up = std::max(0.0f, d.y);
      const float horizon = std::pow(1.0f - up, 3.0f);
      const float front = 0.5f * (1.0f + d.z);
      const Vector3 zenith{0.12f, 0.25f, 0.55f};
      const Vector3 glow = Vector3(1.0f, 0.7f, 0.4f) * front + Vector3(0.55f, 0.6f, 0.75f) * (1.0f - front);
      tint.push_back(zenith * (1.0f - horizon) + glow * horizon);
    }
    source.objects.push_back({"ciel.lwo", bakeObject(dome, {bakeSurface("Ciel", {1, 1, 1}, 1.0f)}, BakeLighting{}, &tint)});
  }

  // The four small solids.
  const char* orbiterNames[kOrbiters] = {"Gemme", "Perle", "Etoile", "Anneau"};
  const Vector3 orbiterColours[kOrbiters] = {{0.3f, 0.75f, 0.95f}, {0.95f, 0.93f, 0.98f}, {1.0f, 0.55f, 0.3f},
                                             {0.6f, 0.95f, 0.55f}};
  const Mesh orbiterMeshes[kOrbiters] = {makeBipyramid(0.9f, 0.6f, -1.2f, 8), makeIcosphere(0.9f, 1),
                                         makeStarSolid({1.2f, 1.2f, 1.2f, 1.2f, 1.2f}, 0.5f, 0.2f, 0.3f),
                                         makeTorus(0.9f, 0.3f, 16, 6)};
  for (int i = 0; i < kOrbiters; ++i) {
    std::vector<BakeSurface> surfaces(3, bakeSurface(orbiterNames[i], orbiterColours[i], 0.1f, i == 1));
    surfaces[1].name = std::string(orbiterNames[i]) + "B";
    surfaces[1].colour = orbiterColours[i] * 0.7f;
    surfaces[2].name = std::string(orbiterNames[i]) + "C";
    source.objects.push_back({"solide" + std::to_string(i + 1) + ".lwo",
                              bakeObject(orbiterMeshes[i], surfaces, dawn)});
  }

  LwsScene& s = source.scene;
  s.lastFrame = static_cast<int32_t>(kDuration * 30.0f);
  s.backdropColour = {0.55f, 0.6f, 0.75f};
  s.fog = true;
  s.fogMinDistance = 50.0f;
  s.fogMaxDistance = 150.0f;
  s.fogColour = {0.7f, 0.62f, 0.6f};

  LwsObject rose;
  rose.file = "rose.lwo";
  rose.motion = LwsMotion::still({0, 0, 0});
  rose.motion.channels[3].keys = {lwsKey(0.0f, 0.0f, kLwsLinear), lwsKey(kDuration, 1.0f * kPi, kLwsLinear)};
  // Up and down once a bar.
  rose.motion.channels[1].keys = {lwsKey(0.0f, 0.0f), lwsKey(kBar * 0.5f, 0.6f), lwsKey(kBar, 0.0f)};
  rose.motion.channels[1].post = LwsBehaviour::Repeat;
  s.objects.push_back(rose);
  for (const char* file : {"mer.lwo", "ciel.lwo"}) {
    LwsObject o;
    o.file = file;
    o.motion = LwsMotion::still({0, 0, 0});
    o.unaffectedByFog = std::string(file) == "ciel.lwo";
    s.objects.push_back(std::move(o));
  }
  for (int i = 0; i < kOrbiters; ++i) {
    LwsObject o;
    o.file = source.objects.at(static_cast<size_t>(3 + i)).first;  // after the rose, the sea and the sky
    o.motion = LwsMotion::still({0, 0, 0});
    o.motion.clearKeys();
    for (float t = 0.0f; t <= kDuration + 0.01f; t += kStep) {
      o.motion.position(t, orbit(i, t));
      o.motion.rotation(t, {-0.8f * t, 0.3f * t, 0.0f});
    }
    const float offset = kBeat * 0.5f * static_cast<float>(i % 2);
    for (int c = 6; c <= 8; ++c) {
      LwsChannel& scale = o.motion.channels[static_cast<size_t>(c)];
      scale.keys = {lwsKey(offset, 1.35f), lwsKey(offset + 0.15f, 1.0f), lwsKey(offset + kBeat, 1.35f)};
      scale.pre = LwsBehaviour::Repeat;
      scale.post = LwsBehaviour::Repeat;
    }
    s.objects.push_back(std::move(o));
  }

  LwsLight sun;
  sun.name = "Soleil";
  sun.type = LwsLight::kDistant;
  sun.colour = {1.0f, 0.85f, 0.6f};
  sun.lensFlare = true;
  const Vector3 sunAt{60.0f, 35.0f, 240.0f};
  sun.motion = LwsMotion::still(sunAt, aimAt(sunAt, {0, 0, 0}));
  s.lights.push_back(sun);

  auto camera = [](const char* name, float zoom) {
    LwsCamera c;
    c.name = name;
    c.zoomFactor = zoom;
    c.nearClip = 0.2f;
    c.farClip = 700.0f;
    c.motion = LwsMotion::still({0, 0, 0}, {0, 0, 0}, false);
    c.motion.clearKeys();
    return c;
  };
  // 0: a wide orbit, half a turn over the finale.
  LwsCamera wide = camera("Orbite", 1.6f);
  for (float t = 0.0f; t <= kDuration + 0.01f; t += kBar * 4.0f) {
    const float a = -0.5f * kPi + 0.9f * kPi * t / kDuration;
    const Vector3 eye{26.0f * std::cos(a), 9.0f + 3.0f * std::sin(t * 0.1f), 26.0f * std::sin(a)};
    lookFrom(wide.motion, t, eye, {0, 0, 0});
  }
  // 1: straight down on the rose, turning the other way.
  LwsCamera top = camera("Zenith", 1.3f);
  top.motion.position(0.0f, {0.0f, 24.0f, 0.0f});
  top.motion.position(kDuration, {0.0f, 18.0f, 0.0f});
  top.motion.rotation(0.0f, {0.0f, 0.5f * kPi, 0.0f});
  top.motion.rotation(kDuration, {-1.5f * kPi, 0.5f * kPi, 0.0f});
  top.motion.channels[3].keys[0].shape = kLwsLinear;
  top.motion.channels[3].keys[1].shape = kLwsLinear;
  // 2: riding behind the gem, looking past it at the rose.
  LwsCamera rider = camera("Gemme", 1.5f);
  for (float t = 0.0f; t <= kDuration + 0.01f; t += kStep) {
    const Vector3 gem = orbit(0, t);
    const Vector3 out = normalize(Vector3(gem.x, 0.0f, gem.z));
    const Vector3 eye = gem + out * 6.0f + Vector3(0.0f, 2.5f, 0.0f);
    lookFrom(rider.motion, t, eye, gem * 0.5f);
  }
  // 3: in front, low over the sea, closing in on the heart of the rose.
  LwsCamera close = camera("Coeur", 1.8f);
  const Vector3 closeEyes[] = {{0.0f, 3.0f, -40.0f}, {-8.0f, 6.0f, -26.0f}, {6.0f, 9.0f, -16.0f}, {0.0f, 6.0f, -4.0f}};
  for (size_t k = 0; k < std::size(closeEyes); ++k) {
    const float t = kDuration * static_cast<float>(k) / 3.0f;
    lookFrom(close.motion, t, closeEyes[k], {0.0f, 0.5f, 0.0f});
  }
  setCameras(s, {wide, top, rider, close});
  return source;
}

}  // namespace content
