// The blobs: six glossy drops circling one another on knotted paths. They
// gather and melt into one where the show zooms in (the zoom pulses of the
// section) and fly apart where it zooms out, swell on every beat, and a pair
// of rings turns around them.

#include <cmath>
#include <numbers>

#include "content/MeshShapes.h"
#include "content/Random.h"
#include "content/SceneSource.h"

namespace content {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDuration = 34.0f;        // seconds the show plays the scene
constexpr float kBar = 33.0f / 16.0f;     // seconds: sixteen bars of the section
constexpr float kBeat = kBar / 4.0f;      // seconds
constexpr float kStep = 0.5f;             // seconds between position keys
constexpr int kBlobs = 6;

// The zoom the show gives camera 0 (near 0.475 wide, 1 close), as times.
struct ZoomKey {
  float time;  // seconds
  float zoom;
};
constexpr ZoomKey kZoom[] = {{0, 0.475f},  {2, 1},  {3, 0.475f},  {6, 1},  {8, 0.475f},  {11, 1},
                             {12, 0.475f}, {15, 1}, {17, 0.475f}, {19, 1}, {21, 0.475f}, {23, 1},
                             {25, 0.475f}, {32, 1}};

// How close the show holds the view at `time`: 0 wide, 1 close.
float closeness(float time) {
  for (size_t i = 0; i + 1 < std::size(kZoom); ++i) {
    if (time <= kZoom[i + 1].time) {
      const float u = (time - kZoom[i].time) / (kZoom[i + 1].time - kZoom[i].time);
      const float zoom = kZoom[i].zoom + (kZoom[i + 1].zoom - kZoom[i].zoom) * std::max(0.0f, u);
      return (zoom - 0.475f) / (1.0f - 0.475f);
    }
  }
  return 1.0f;
}

}  // namespace

SceneSource buildMetaballs() {
  SceneSource source;

  const Vector3 hues[kBlobs] = {{0.95f, 0.25f, 0.6f}, {0.55f, 0.3f, 0.95f}, {1.0f, 0.55f, 0.15f},
                                {0.98f, 0.82f, 0.3f}, {0.2f, 0.8f, 0.85f},  {0.95f, 0.45f, 0.75f}};
  BakeLighting lighting;
  lighting.ambient = {0.3f, 0.25f, 0.35f};
  lighting.groundShare = 0.4f;
  lighting.lights.push_back({{-0.4f, 0.8f, -0.6f}, {0.8f, 0.78f, 0.75f}});
  lighting.lights.push_back({{0.6f, -0.3f, 0.8f}, {0.35f, 0.3f, 0.55f}});
  // A hot spot towards the camera, for a glossy look.
  lighting.lights.push_back({{-0.45f, 0.55f, -1.4f}, {0.6f, 0.6f, 0.6f}, false, 1.2f});
  const Mesh drop = makeIcosphere(1.0f, 2);
  for (int b = 0; b < kBlobs; ++b)
    source.objects.push_back({"goutte" + std::to_string(b + 1) + ".lwo",
                              bakeObject(drop, {bakeSurface("Goutte" + std::to_string(b + 1), hues[b], 0.05f, true)},
                                         lighting)});
  Mesh rings = makeTorus(9.0f, 0.18f, 64, 6);
  BakeLighting ringLight;
  ringLight.ambient = {0.5f, 0.45f, 0.55f};
  ringLight.lights.push_back({{0.0f, 0.0f, -1.0f}, {0.5f, 0.45f, 0.4f}});
  source.objects.push_back(
      {"anneau.lwo", bakeObject(rings, {bakeSurface("Anneau", {0.95f, 0.75f, 0.4f}, 0.3f, true)}, ringLight)});

  // Sparks drifting in a wide shell, for the wide views.
  {
    Mesh sparks;
    std::vector<Vector3> tint;
    Rng rng(934);
    constexpr int kSparks = 70;
    for (int i = 0; i < kSparks; ++i) {
      Vector3 d{rng.signedUnit(), rng.signedUnit() * 0.7f, rng.signedUnit()};
      d = normalize(d) * rng.range(10.0f, 22.0f);
      Mesh spark = transformed(makeBipyramid(0.25f, 0.4f, -0.4f, 4), d);
      sparks.append(spark);
      const Vector3 colour = rng.uniform() < 0.5f ? Vector3(1.0f, 0.6f, 0.85f) : Vector3(1.0f, 0.85f, 0.5f);
      for (size_t k = 0; k < spark.points.size(); ++k) tint.push_back(colour);
    }
    source.objects.push_back(
        {"etincelles.lwo", bakeObject(sparks, {bakeSurface("Etincelles", {1, 1, 1}, 1.0f)}, BakeLighting{}, &tint)});
  }

  LwsScene& s = source.scene;
  s.lastFrame = static_cast<int32_t>(kDuration * 30.0f);
  s.backdropColour = {0.07f, 0.02f, 0.11f};

  for (int b = 0; b < kBlobs; ++b) {
    LwsObject blob;
    blob.file = source.objects[static_cast<size_t>(b)].first;
    blob.motion = LwsMotion::still({0, 0, 0});
    blob.motion.clearKeys();
    const float phase = 2.0f * kPi * static_cast<float>(b) / kBlobs;
    const float speed = 0.55f + 0.08f * static_cast<float>(b % 3);  // radians per second
    for (float t = 0.0f; t <= kDuration + 0.01f; t += kStep) {
      // Spread out when the view is wide, gathered into one drop when close.
      const float spread = 0.7f + 3.4f * (1.0f - closeness(t));
      const float a = phase + speed * t;
      const Vector3 p{spread * std::cos(a), spread * 0.6f * std::sin(2.0f * a + phase), spread * std::sin(a) * 0.8f};
      blob.motion.position(t, p);
      blob.motion.rotation(t, {-0.3f * t, 0.2f * t, 0.0f});
    }
    // A swell on every beat, each drop on its own part of the beat.
    const float offset = kBeat * static_cast<float>(b) / kBlobs;
    const float size = 1.0f + 0.12f * static_cast<float>(b % 3);
    for (int c = 6; c <= 8; ++c) {
      LwsChannel& scale = blob.motion.channels[static_cast<size_t>(c)];
      const float stretch = c == 7 ? 1.25f : 0.9f;
      scale.keys = {lwsKey(offset, size), lwsKey(offset + kBeat * 0.25f, size * stretch), lwsKey(offset + kBeat, size)};
      scale.pre = LwsBehaviour::Repeat;
      scale.post = LwsBehaviour::Repeat;
    }
    s.objects.push_back(std::move(blob));
  }
  // Two rings, turning on different axes.
  for (int r = 0; r < 2; ++r) {
    LwsObject ring;
    ring.file = "anneau.lwo";
    ring.motion = LwsMotion::still({0, 0, 0}, {0.0f, r == 0 ? 1.2f : -0.5f, 0.0f});
    ring.motion.channels[3].keys = {lwsKey(0.0f, 0.0f, kLwsLinear), lwsKey(kDuration, (r == 0 ? -1.0f : 1.4f) * kPi, kLwsLinear)};
    ring.motion.channels[5].keys = {lwsKey(0.0f, 0.0f, kLwsLinear), lwsKey(kDuration, (r == 0 ? -0.6f : -1.0f) * kPi, kLwsLinear)};
    const float size = r == 0 ? 1.0f : 0.72f;
    ring.motion.channels[6].keys = {lwsKey(0.0f, size)};
    ring.motion.channels[7].keys = {lwsKey(0.0f, size)};
    ring.motion.channels[8].keys = {lwsKey(0.0f, size)};
    s.objects.push_back(std::move(ring));
  }

  LwsObject sparks;
  sparks.file = "etincelles.lwo";
  sparks.motion = LwsMotion::still({0, 0, 0});
  sparks.motion.channels[3].keys = {lwsKey(0.0f, 0.0f, kLwsLinear), lwsKey(kDuration, -0.5f * kPi, kLwsLinear)};
  s.objects.push_back(std::move(sparks));

  LwsLight light;
  light.name = "Cle";
  light.type = LwsLight::kDistant;
  light.motion = LwsMotion::still({-6.0f, 8.0f, -8.0f}, aimAt({-6.0f, 8.0f, -8.0f}, {0, 0, 0}));
  s.lights.push_back(light);

  // Camera 0: framed so the gathered drop fills the close view and the
  // spread drops and the rings fill the wide one.
  LwsCamera camera;
  camera.zoomFactor = 1.0f;
  camera.nearClip = 0.2f;
  camera.farClip = 60.0f;
  const Vector3 eye{0.0f, 1.0f, -8.0f};
  camera.motion = LwsMotion::still(eye, aimAt(eye, {0, 0, 0}), false);
  camera.motion.channels[5].keys = {lwsKey(0.0f, 0.15f), lwsKey(kDuration * 0.5f, -0.15f), lwsKey(kDuration, 0.1f)};
  s.cameras.push_back(std::move(camera));
  return source;
}

}  // namespace content
