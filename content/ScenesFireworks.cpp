// The fireworks: rockets rise from behind a night city and burst into
// spheres of sparks, two bursts a bar and four in the big middle of the
// tune, under a dusk sky dome. Two lights with lens flares jump to the
// bursts as they open (below the ground the rest of the time, so no flare
// shows). Camera 1 holds the skyline full screen; camera 0
// looks up into the bursts from a roof top, for the quarter of the
// screen the show cuts out through the city picture.

#include <cmath>
#include <numbers>

#include "content/MeshShapes.h"
#include "content/Pictures.h"
#include "content/Random.h"
#include "content/SceneSource.h"

namespace content {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDuration = 39.5f;     // seconds the show plays the scene
constexpr float kBar = 39.5f / 20.0f;  // seconds: twenty bars of the section
constexpr float kBeat = kBar / 4.0f;   // seconds
constexpr int kSparks = 48;
constexpr int kBurstItems = 12;
constexpr int kFlareLights = 2;
constexpr float kRise = 0.8f;          // seconds a rocket climbs
constexpr float kBurstLife = 2.2f;     // seconds a burst shows
constexpr float kHidden = -80.0f;      // metres: below the ground, where spent items wait
constexpr float kInstant = 0.02f;      // seconds: the gap of a jump

enum CitySurface : uint16_t { kFacade, kRoof, kGround, kBeacon };

// A sphere of streaks, white-hot at their tips, in `colour` at their roots.
LwoObject burstObject(const Vector3& colour, const std::string& name) {
  Mesh m;
  std::vector<Vector3> tint;
  const float golden = kPi * (3.0f - std::sqrt(5.0f));
  for (int i = 0; i < kSparks; ++i) {
    const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / kSparks;
    const float r = std::sqrt(1.0f - y * y);
    const float a = golden * static_cast<float>(i);
    const Vector3 d{r * std::cos(a), y, r * std::sin(a)};
    // Two directions across the streak.
    const Vector3 side = normalize(std::abs(d.y) < 0.9f ? cross(d, {0, 1, 0}) : cross(d, {1, 0, 0}));
    const Vector3 up = cross(d, side);
    constexpr float kWidth = 0.035f;
    const uint32_t tip = m.addPoint(d);
    const uint32_t b0 = m.addPoint(d * 0.55f + side * kWidth);
    const uint32_t b1 = m.addPoint(d * 0.55f + (up * 0.866f - side * 0.5f) * kWidth);
    const uint32_t b2 = m.addPoint(d * 0.55f + (up * -0.866f - side * 0.5f) * kWidth);
    m.addTriangle(tip, b0, b1);
    m.addTriangle(tip, b1, b2);
    m.addTriangle(tip, b2, b0);
    m.addTriangle(b0, b2, b1);
    tint.push_back({1.0f, 1.0f, 0.95f});
    for (int k = 0; k < 3; ++k) tint.push_back(colour);
  }
  return bakeObject(m, {bakeSurface(name, {1, 1, 1}, 1.0f, false, true)}, BakeLighting{}, &tint);
}

}  // namespace

SceneSource buildFireworks() {
  SceneSource source;
  const Vector3 burstColours[] = {{1.0f, 0.75f, 0.25f}, {1.0f, 0.25f, 0.3f}, {0.35f, 1.0f, 0.45f}, {0.55f, 0.45f, 1.0f}};
  const char* burstNames[] = {"Or", "Rouge", "Vert", "Violet"};
  for (int c = 0; c < 4; ++c)
    source.objects.push_back({"gerbe" + std::to_string(c + 1) + ".lwo", burstObject(burstColours[c], burstNames[c])});

  // The rocket: a short golden streak pointing up.
  {
    Mesh rocket = makeBipyramid(0.08f, 0.9f, -0.3f, 4);
    source.objects.push_back({"fusee.lwo", bakeObject(rocket, {bakeSurface("Fusee", {1.0f, 0.85f, 0.5f}, 1.0f)}, BakeLighting{})});
  }

  // The city: rows of blocks with lit windows, a few towers with beacons,
  // on a dark ground.
  {
    Mesh city;
    Rng rng(126);
    for (int row = 0; row < 3; ++row) {
      const float z0 = 30.0f + 12.0f * static_cast<float>(row);
      float x = -70.0f;
      while (x < 70.0f) {
        const float width = rng.range(5.0f, 11.0f);
        const float depth = rng.range(6.0f, 10.0f);
        const float height = rng.range(6.0f, 14.0f) + 4.0f * static_cast<float>(row) +
                             (rng.uniform() < 0.15f ? rng.range(10.0f, 20.0f) : 0.0f);
        Mesh block = makeBox({x, 0.0f, z0}, {x + width - 1.0f, height, z0 + depth});
        block.setSurface(kFacade);
        for (size_t i = 0; i < block.triangles.size(); ++i) {
          float y = 0.0f;
          for (uint32_t p : block.triangles[i]) y += block.points[p].y;
          if (y > 3.0f * height - 0.01f) block.surfaces[i] = kRoof;
        }
        city.append(block);
        if (height > 24.0f) {
          Mesh beacon = transformed(makeIcosphere(0.5f, 0), {x + width * 0.5f - 0.5f, height + 1.0f, z0 + depth * 0.5f});
          beacon.setSurface(kBeacon);
          city.append(beacon);
        }
        x += width;
      }
    }
    Mesh ground = makeBox({-200.0f, -1.0f, -60.0f}, {200.0f, 0.0f, 250.0f});
    ground.setSurface(kGround);
    city.append(ground);
    BakeLighting glow;
    glow.ambient = {0.55f, 0.5f, 0.6f};
    glow.lights.push_back({{0.2f, 0.5f, -1.0f}, {0.35f, 0.3f, 0.4f}});
    std::vector<BakeSurface> surfaces = {
        bakeSurface("Facades", {1, 1, 1}, 0.35f, false, false, BakeTexture{"artifice_facade.jpg", 6.0f}),
        bakeSurface("Toits", {0.08f, 0.08f, 0.12f}), bakeSurface("Sol", {0.05f, 0.05f, 0.08f}),
        bakeSurface("Balise", {1.0f, 0.2f, 0.15f}, 1.0f)};
    source.objects.push_back({"ville.lwo", bakeObject(city, surfaces, glow)});
    source.pictures.push_back({"artifice_facade.jpg", paintNightFacade});
  }

  // The sky: an inward dome, deep blue above, a city glow at the horizon.
  {
    Mesh dome = makeIcosphere(300.0f, 2);
    dome.flip();
    std::vector<Vector3> tint;
    for (const Vector3& p : dome.points) {
      const float up = std::max(0.0f, p.y / 300.0f);
      const float horizon = std::pow(1.0f - up, 4.0f);
      tint.push_back(Vector3(0.02f, 0.03f, 0.12f) * (1.0f - horizon) + Vector3(0.3f, 0.14f, 0.22f) * horizon);
    }
    source.objects.push_back({"ciel.lwo", bakeObject(dome, {bakeSurface("Ciel", {1, 1, 1}, 1.0f)}, BakeLighting{}, &tint)});
  }

  LwsScene& s = source.scene;
  s.lastFrame = static_cast<int32_t>(kDuration * 30.0f);
  s.backdropColour = {0.02f, 0.03f, 0.1f};

  LwsObject city;
  city.file = "ville.lwo";
  city.motion = LwsMotion::still({0, 0, 0});
  s.objects.push_back(city);
  LwsObject sky;
  sky.file = "ciel.lwo";
  sky.motion = LwsMotion::still({0, 0, 0});
  s.objects.push_back(sky);

  // The bursts: two a bar, on the first and third beats; four a bar in the
  // middle of the tune.
  struct Burst {
    float time;
    Vector3 at;
    float size;
  };
  std::vector<Burst> bursts;
  Rng rng(1266);
  for (int bar = 0; bar < 19; ++bar) {
    const bool big = bar >= 8 && bar < 16;
    for (int beat = 0; beat < 4; ++beat) {
      if (!big && beat % 2 == 1) continue;
      const float t = 1.0f + kBar * static_cast<float>(bar) + kBeat * static_cast<float>(beat);
      bursts.push_back({t, {rng.range(-38.0f, 38.0f), rng.range(26.0f, 46.0f), rng.range(55.0f, 85.0f)},
                        rng.range(7.0f, big ? 13.0f : 10.0f)});
    }
  }
  const Vector3 hidden{0.0f, kHidden, 60.0f};
  std::vector<LwsObject> burstItems(kBurstItems), rocketItems(kBurstItems);
  for (int i = 0; i < kBurstItems; ++i) {
    burstItems[static_cast<size_t>(i)].file = source.objects[static_cast<size_t>(i % 4)].first;
    burstItems[static_cast<size_t>(i)].motion = LwsMotion::still(hidden);
    burstItems[static_cast<size_t>(i)].motion.channels[6].keys[0].value = 0.01f;
    burstItems[static_cast<size_t>(i)].motion.channels[7].keys[0].value = 0.01f;
    burstItems[static_cast<size_t>(i)].motion.channels[8].keys[0].value = 0.01f;
    burstItems[static_cast<size_t>(i)].unaffectedByFog = true;
    rocketItems[static_cast<size_t>(i)].file = "fusee.lwo";
    rocketItems[static_cast<size_t>(i)].motion = LwsMotion::still(hidden);
  }
  for (size_t b = 0; b < bursts.size(); ++b) {
    const Burst& burst = bursts[b];
    LwsMotion& m = burstItems[b % kBurstItems].motion;
    const float t = burst.time;
    const Vector3 fallen = burst.at - Vector3(0.0f, 0.25f * burst.size, 0.0f);
    const float end = t + kBurstLife;
    for (int axis = 0; axis < 3; ++axis) {
      auto& keys = m.channels[static_cast<size_t>(axis)].keys;
      keys.push_back(lwsKey(t - kInstant, component(hidden, axis), kLwsStepped));
      keys.push_back(lwsKey(t, component(burst.at, axis), kLwsStepped));
      keys.push_back(lwsKey(end, component(fallen, axis)));
      keys.push_back(lwsKey(end + kInstant, component(hidden, axis), kLwsStepped));
      auto& scale = m.channels[static_cast<size_t>(6 + axis)].keys;
      scale.push_back(lwsKey(t - kInstant, 0.01f, kLwsStepped));
      scale.push_back(lwsKey(t, 0.1f * burst.size, kLwsStepped));
      scale.push_back(lwsKey(t + 0.3f, 0.8f * burst.size));
      scale.push_back(lwsKey(t + 1.0f, burst.size));
      scale.push_back(lwsKey(end, 1.15f * burst.size));
      scale.push_back(lwsKey(end + kInstant, 0.01f, kLwsStepped));
    }
    m.channels[3].keys.push_back(lwsKey(t, static_cast<float>(b) * -0.7f, kLwsStepped));

    LwsMotion& r = rocketItems[b % kBurstItems].motion;
    const Vector3 launch{burst.at.x * 0.9f, 8.0f, burst.at.z};
    for (int axis = 0; axis < 3; ++axis) {
      auto& keys = r.channels[static_cast<size_t>(axis)].keys;
      keys.push_back(lwsKey(t - kRise - kInstant, component(hidden, axis), kLwsStepped));
      keys.push_back(lwsKey(t - kRise, component(launch, axis), kLwsStepped));
      keys.push_back(lwsKey(t, component(burst.at, axis)));
      keys.push_back(lwsKey(t + kInstant, component(hidden, axis), kLwsStepped));
    }
  }
  for (std::vector<LwsObject>* items : {&burstItems, &rocketItems})
    for (LwsObject& item : *items) s.objects.push_back(std::move(item));

  // Flares: each light takes every other burst for its first second.
  for (int l = 0; l < kFlareLights; ++l) {
    LwsLight light;
    light.name = "Eclat" + std::to_string(l + 1);
    light.type = LwsLight::kPoint;
    light.colour = burstColours[l];
    light.intensity = 1.0f;
    light.lensFlare = true;
    light.flareIntensity = 0.8f;
    light.motion = LwsMotion::still(hidden);
    for (size_t b = static_cast<size_t>(l); b < bursts.size(); b += kFlareLights) {
      const Burst& burst = bursts[b];
      for (int axis = 0; axis < 3; ++axis) {
        auto& keys = light.motion.channels[static_cast<size_t>(axis)].keys;
        keys.push_back(lwsKey(burst.time, component(burst.at, axis), kLwsStepped));
        keys.push_back(lwsKey(burst.time + 0.9f, component(hidden, axis), kLwsStepped));
      }
    }
    s.lights.push_back(light);
  }

  // Camera 0: from a roof top up into the bursts, turning slowly.
  LwsCamera street;
  street.name = "Rue";
  street.zoomFactor = 1.2f;
  street.nearClip = 0.3f;
  street.farClip = 700.0f;
  street.motion = LwsMotion::still({0, 0, 0}, {0, 0, 0}, false);
  street.motion.clearKeys();
  const Vector3 streetEyes[] = {{22.0f, 18.0f, 4.0f}, {10.0f, 20.0f, 8.0f}, {-6.0f, 17.0f, 4.0f}};
  const Vector3 streetTargets[] = {{-8.0f, 42.0f, 65.0f}, {0.0f, 46.0f, 70.0f}, {10.0f, 42.0f, 65.0f}};
  for (size_t k = 0; k < std::size(streetEyes); ++k) {
    const float t = 18.0f * static_cast<float>(k) / 2.0f;
    lookFrom(street.motion, t, streetEyes[k], streetTargets[k]);
  }

  // Camera 1: the skyline, full screen, drifting along it.
  LwsCamera skyline;
  skyline.name = "Horizon";
  skyline.zoomFactor = 1.5f;
  skyline.nearClip = 0.3f;
  skyline.farClip = 700.0f;
  skyline.motion = LwsMotion::still({0, 0, 0}, {0, 0, 0}, false);
  skyline.motion.clearKeys();
  const Vector3 eyes[] = {{-12.0f, 5.0f, -32.0f}, {0.0f, 7.0f, -36.0f}, {12.0f, 5.0f, -30.0f}, {0.0f, 4.0f, -26.0f}};
  for (size_t k = 0; k < std::size(eyes); ++k) {
    const float t = kDuration * static_cast<float>(k) / 3.0f;
    lookFrom(skyline.motion, t, eyes[k], {eyes[k].x * 0.3f, 27.0f, 60.0f});
  }
  setCameras(s, {street, skyline});
  return source;
}

}  // namespace content
