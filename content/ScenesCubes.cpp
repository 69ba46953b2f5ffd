// The cubes: sixty-four cubes in four colours that snap into a new formation
// at every blink of the title (0.35 s to 1.8 s), then flow from formation to
// formation on every bar of the music, pulsing on its beats, while the whole
// group turns. The last formation is a compass rose.

#include <cmath>
#include <numbers>

#include "content/Random.h"
#include "content/SceneSource.h"

namespace content {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kCubes = 64;
constexpr int kColours = 4;
constexpr float kDuration = 19.5f;   // seconds the show plays the scene
constexpr float kBar = 1.85f;        // seconds: ten bars of the title music in 18.5 s
constexpr float kBeat = kBar / 4.0f; // seconds
constexpr float kMove = 0.45f;       // seconds a flow between formations takes
// The times at which the blinking shows the scene.
constexpr float kBlinks[] = {0.35f, 0.8f, 1.35f, 1.6f, 1.8f};

using Formation = std::vector<Vector3>;

Formation lattice() {
  Formation f;
  for (int i = 0; i < kCubes; ++i)
    f.push_back(Vector3(static_cast<float>(i % 4) - 1.5f, static_cast<float>((i / 4) % 4) - 1.5f,
                        static_cast<float>(i / 16) - 1.5f) * 1.7f);
  return f;
}

Formation wall() {
  Formation f;
  for (int i = 0; i < kCubes; ++i)
    f.push_back({(static_cast<float>(i % 8) - 3.5f) * 1.3f, (static_cast<float>(i / 8) - 3.5f) * 1.3f, 0.0f});
  return f;
}

Formation sphere() {
  Formation f;
  const float golden = kPi * (3.0f - std::sqrt(5.0f));
  for (int i = 0; i < kCubes; ++i) {
    const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / kCubes;
    const float r = std::sqrt(1.0f - y * y);
    const float a = golden * static_cast<float>(i);
    f.push_back(Vector3(r * std::cos(a), y, r * std::sin(a)) * 5.5f);
  }
  return f;
}

Formation ring() {
  Formation f;
  for (int i = 0; i < kCubes; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / kCubes;
    f.push_back({7.0f * std::cos(a), 1.5f * std::sin(4.0f * a), 7.0f * std::sin(a)});
  }
  return f;
}

Formation helix() {
  Formation f;
  for (int i = 0; i < kCubes; ++i) {
    const float a = 0.5f * static_cast<float>(i / 2) + (i % 2) * kPi;
    f.push_back({3.5f * std::cos(a), (static_cast<float>(i / 2) - 15.5f) * 0.45f, 3.5f * std::sin(a)});
  }
  return f;
}

// Eight arms of eight cubes: the long cardinal arms, shorter ones between.
Formation compass() {
  Formation f;
  for (int i = 0; i < kCubes; ++i) {
    const int arm = i % 8, step = i / 8;
    const float a = kPi / 4.0f * static_cast<float>(arm);
    const float reach = arm % 2 == 0 ? 1.1f : 0.7f;
    const float r = (0.8f + static_cast<float>(step)) * reach;
    f.push_back({r * std::sin(a), r * std::cos(a), 0.0f});
  }
  return f;
}

Formation scatter() {
  Formation f;
  Rng rng(64);
  for (int i = 0; i < kCubes; ++i) f.push_back({rng.signedUnit() * 8.0f, rng.signedUnit() * 5.0f, rng.signedUnit() * 6.0f});
  return f;
}

Formation tower() {
  Formation f;
  for (int i = 0; i < kCubes; ++i)
    f.push_back({(static_cast<float>(i % 2) - 0.5f) * 1.2f, (static_cast<float>(i / 4) - 7.5f) * 0.6f,
                 (static_cast<float>((i / 2) % 2) - 0.5f) * 1.2f});
  return f;
}

}  // namespace

SceneSource buildCubes() {
  SceneSource source;

  const Vector3 colours[kColours] = {{0.98f, 0.76f, 0.32f}, {0.22f, 0.38f, 0.92f}, {0.2f, 0.82f, 0.78f},
                                     {0.92f, 0.32f, 0.26f}};
  const char* names[kColours] = {"Or", "Bleu", "Turquoise", "Corail"};
  BakeLighting lighting;
  lighting.ambient = {0.38f, 0.38f, 0.44f};
  lighting.lights.push_back({{-0.5f, 0.9f, -0.6f}, {0.75f, 0.72f, 0.66f}});
  lighting.lights.push_back({{0.8f, -0.2f, 0.4f}, {0.2f, 0.25f, 0.4f}});
  const Mesh cube = makeBox({-0.4f, -0.4f, -0.4f}, {0.4f, 0.4f, 0.4f});
  for (int c = 0; c < kColours; ++c)
    source.objects.push_back({"cube_" + std::string(1, static_cast<char>('a' + c)) + ".lwo",
                              bakeObject(cube, {bakeSurface(names[c], colours[c])}, lighting)});

  LwsScene& s = source.scene;
  s.lastFrame = static_cast<int32_t>(kDuration * 30.0f);
  s.backdropColour = {0.02f, 0.04f, 0.12f};
  s.fog = true;
  s.fogMinDistance = 16.0f;
  s.fogMaxDistance = 34.0f;
  s.fogMaxAmount = 1.0f;
  s.fogColour = s.backdropColour;

  // The group: a null that turns once in the scene and sways.
  LwsObject group;
  group.nullName = "Formation";
  group.motion = LwsMotion::still({0, 0, 0});
  group.motion.channels[3].keys = {lwsKey(0.0f, 0.0f, kLwsLinear), lwsKey(kDuration, -1.6f * kPi, kLwsLinear)};
  group.motion.channels[4].keys = {lwsKey(0.0f, -0.25f, kLwsTcb), lwsKey(kDuration * 0.5f, 0.3f, kLwsTcb), lwsKey(kDuration, -0.1f, kLwsTcb)};
  s.objects.push_back(group);

  // Formations shown at the blinks, then one per bar.
  const std::vector<Formation> atBlinks = {lattice(), wall(), sphere(), compass(), lattice()};
  const std::vector<Formation> atBars = {ring(), helix(), scatter(), tower(), sphere(),
                                         wall(), ring(),  lattice(), helix(), compass()};
  Rng rng(19);
  for (int i = 0; i < kCubes; ++i) {
    LwsObject cubeItem;
    cubeItem.file = source.objects[static_cast<size_t>(i % kColours)].first;
    cubeItem.parent = LwsParent{LwsItemKind::Object, 0};
    cubeItem.motion = LwsMotion::still({0, 0, 0});
    for (int axis = 0; axis < 3; ++axis) {
      auto& keys = cubeItem.motion.channels[static_cast<size_t>(axis)].keys;
      keys.clear();
      // Snaps: each blink shows the next formation at once.
      for (size_t b = 0; b < std::size(kBlinks); ++b)
        keys.push_back(lwsKey(kBlinks[b], component(atBlinks[b][static_cast<size_t>(i)], axis), b == 0 ? kLwsTcb : kLwsStepped));
      // Flows: leave the last formation on the bar, arrive a beat later.
      Vector3 from = atBlinks.back()[static_cast<size_t>(i)];
      for (size_t b = 0; b < atBars.size(); ++b) {
        const float start = kBar * static_cast<float>(b + 1);
        // Cubes leave one after another, a little apart.
        const float lag = 0.12f * static_cast<float>(i % 8) / 8.0f;
        keys.push_back(lwsKey(start + lag, component(from, axis), kLwsTcb, 1.0f));
        const Vector3 to = atBars[b][static_cast<size_t>(i)];
        keys.push_back(lwsKey(start + lag + kMove, component(to, axis), kLwsTcb, 1.0f));
        from = to;
      }
    }
    // A steady tumble, each cube its own way.
    const float spinH = rng.range(0.6f, 1.6f) * (rng.uniform() < 0.5f ? -1.0f : 1.0f);
    const float spinP = rng.range(0.4f, 1.2f);
    cubeItem.motion.channels[3].keys = {lwsKey(0.0f, 0.0f, kLwsLinear), lwsKey(1.0f, -spinH, kLwsLinear)};
    cubeItem.motion.channels[4].keys = {lwsKey(0.0f, 0.0f, kLwsLinear), lwsKey(1.0f, spinP, kLwsLinear)};
    for (int c = 3; c <= 4; ++c) cubeItem.motion.channels[static_cast<size_t>(c)].post = LwsBehaviour::Linear;
    // A swell on every beat once the music has its drums, repeated.
    for (int c = 6; c <= 8; ++c) {
      LwsChannel& scale = cubeItem.motion.channels[static_cast<size_t>(c)];
      scale.keys = {lwsKey(kBar, 1.3f, kLwsTcb), lwsKey(kBar + 0.12f, 1.0f, kLwsTcb), lwsKey(kBar + kBeat, 1.3f, kLwsLinear)};
      scale.post = LwsBehaviour::Repeat;
    }
    s.objects.push_back(std::move(cubeItem));
  }

  LwsLight key1;
  key1.name = "Cle";
  key1.type = LwsLight::kDistant;
  key1.motion = LwsMotion::still({-10.0f, 15.0f, -12.0f}, aimAt({-10.0f, 15.0f, -12.0f}, {0, 0, 0}));
  s.lights.push_back(key1);

  LwsCamera camera;
  camera.zoomFactor = 2.0f;
  camera.nearClip = 0.2f;
  camera.farClip = 60.0f;
  camera.motion = LwsMotion::still({0, 0, 0}, {0, 0, 0}, false);
  camera.motion.clearKeys();
  const Vector3 eyes[] = {{0.0f, 2.0f, -21.0f}, {5.0f, 5.0f, -19.0f}, {-4.0f, 1.0f, -18.0f}, {0.0f, 3.0f, -20.0f}};
  for (size_t k = 0; k < std::size(eyes); ++k) {
    const float t = kDuration * static_cast<float>(k) / static_cast<float>(std::size(eyes) - 1);
    lookFrom(camera.motion, t, eyes[k], {0, 0, 0});
  }
  s.cameras.push_back(std::move(camera));
  return source;
}

}  // namespace content
