// Frame cost of a large scene graph, headless at 800x600: 100 animated
// transform nodes (position and rotation envelopes), each placing 100 shape
// nodes that share a handful of small mesh primitives, seen by a camera that
// takes in part of the field. Measures, each for a few seconds:
//   - update alone (Scene::animate: matrices and bounds of every node),
//   - cull and queue alone (the render traversal filling the material
//     buckets, which are then dropped undrawn: no GL),
//   - whole frames: clear, animate, render (cull, queue, draw the buckets),
//     swap and glFinish, with the time of each phase.
//
//   scene_frame_bench [seconds per case]

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Headless.h"
#include "render/Camera.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "render/MeshPrimitive.h"
#include "render/RenderStateCache.h"
#include "scene/Envelope.h"
#include "scene/KeyframeHandler.h"
#include "scene/NodeVisitor.h"
#include "scene/RenderVisitor.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"
#include "tests/support/HeadlessDevice.h"

namespace {

constexpr int kWidth = 800;   // pixels
constexpr int kHeight = 600;  // pixels
constexpr int kWarmUpFrames = 5;
constexpr double kDefaultSeconds = 3.0;  // per case
constexpr double kMicrosecondsPerSecond = 1.0e6;
constexpr double kPercent = 100.0;

// The field: kGroupsPerSide^2 transform nodes on a square grid, each with
// kShapesPerSide^2 shape nodes on a smaller grid around it.
constexpr int kGroupsPerSide = 10;
constexpr int kShapesPerSide = 10;
constexpr int kShapeCount = kGroupsPerSide * kGroupsPerSide * kShapesPerSide * kShapesPerSide;
constexpr float kGroupSpacing = 30.0f;  // metres
constexpr float kShapeSpacing = 2.5f;   // metres
// Each group bobs up and down and turns about its vertical axis; phases
// differ from group to group.
constexpr float kBobHeight = 2.0f;       // metres
constexpr float kBobPeriod = 2.0f;       // seconds
constexpr float kTurnPeriod = 8.0f;      // seconds per turn
constexpr float kDegreesPerTurn = 360.0f;
// Animation time advances by one 60 Hz frame per frame drawn, whatever the
// real frame time: every run draws the same frames.
constexpr float kFrameStep = 1.0f / 60.0f;  // seconds

// The camera: above one side of the field, looking across it.
const Vector3 kEye{-60.0f, 80.0f, -130.0f};
const Vector3 kTarget{-60.0f, 0.0f, -60.0f};
constexpr float kNear = 1.0f;          // metres
constexpr float kFar = 1000.0f;        // metres
constexpr float kHalfWidth = 0.5f;     // metres at the near plane: 53 degrees across
constexpr float kHalfHeight = 0.375f;  // metres at the near plane: 4:3

constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = kTwoPi / 2.0f;

// A closed surface over (u, v) in [0, 1]^2, u wrapping round: `uSteps` x
// `vSteps` quads. Corners where `point` gives the same place are welded only
// at the poles (v = 0 and v = 1 when `poles`), whose degenerate triangles the
// mesh processing removes. Each triangle is turned to face along `outward`
// (front faces have (p1 - p0) x (p2 - p0) pointing out).
struct SurfaceShape {
  int uSteps;
  int vSteps;
  bool vWraps;  // a torus: v wraps round too
  bool poles;   // a sphere: all points of v = 0 (and of v = 1) are one
  std::function<Vector3(float u, float v)> point;
  std::function<Vector3(float u, float v)> outward;  // a direction away from the inside
};

// A mesh primitive of `shape` with one material slot named `material`.
std::unique_ptr<MeshPrimitive> meshOf(const SurfaceShape& shape, const std::string& material) {
  const int rows = shape.vWraps ? shape.vSteps : shape.vSteps + 1;
  std::vector<Vector3> positions;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < shape.uSteps; ++i) {
      positions.push_back(shape.point(float(i) / shape.uSteps, float(j) / shape.vSteps));
    }
  }
  auto at = [&](int i, int j) {
    if (shape.vWraps) j %= shape.vSteps;
    if (shape.poles && (j == 0 || j == shape.vSteps)) i = 0;
    return int32_t(j * shape.uSteps + i % shape.uSteps);
  };
  std::vector<int32_t> triangles;
  auto add = [&](int32_t a, int32_t b, int32_t c, float u, float v) {
    const Vector3 p0 = positions[size_t(a)], p1 = positions[size_t(b)], p2 = positions[size_t(c)];
    const Vector3 e1 = p1 - p0, e2 = p2 - p0;
    const Vector3 normal{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const Vector3 out = shape.outward(u, v);
    if (normal.x * out.x + normal.y * out.y + normal.z * out.z < 0.0f) std::swap(b, c);
    triangles.insert(triangles.end(), {a, b, c});
  };
  for (int j = 0; j < shape.vSteps; ++j) {
    for (int i = 0; i < shape.uSteps; ++i) {
      const float u = (float(i) + 0.5f) / shape.uSteps, v = (float(j) + 0.5f) / shape.vSteps;
      add(at(i, j), at(i + 1, j), at(i, j + 1), u, v);
      add(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1), u, v);
    }
  }
  std::vector<int32_t> slots(triangles.size() / 3, 0);
  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(std::move(positions), std::move(triangles), std::move(slots), 1);
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->addMaterialName(material);
  // Processing drops the degenerate pole triangles.
  primitive->rebuild(true, 0);
  return primitive;
}

Vector3 spherePoint(float radius, float u, float v) {
  const float around = kTwoPi * u, down = kPi * v;
  return {radius * std::sin(down) * std::cos(around), radius * std::cos(down), radius * std::sin(down) * std::sin(around)};
}

// The shared primitives: an octahedron (a four-sided sphere), a crystal, a
// sphere and a torus; from 8 to a few hundred triangles.
struct PrimitiveRecipe {
  const char* material;
  Vector4 colour;  // RGBA 0..1
  SurfaceShape shape;
};

std::vector<PrimitiveRecipe> recipes() {
  constexpr float kRadius = 0.9f;      // metres
  constexpr float kRing = 0.6f;        // metres, torus ring radius
  constexpr float kTube = 0.3f;        // metres, torus tube radius
  auto sphere = [](float u, float v) { return spherePoint(kRadius, u, v); };
  // A square column with pyramid ends: a crystal.
  auto crystal = [](float u, float v) {
    const float around = kTwoPi * u + kPi / 4.0f;
    const float radial = (v > 0.0f && v < 1.0f) ? kRadius : 0.0f;
    return Vector3{radial * std::cos(around), kRadius * (1.0f - 2.0f * v), radial * std::sin(around)};
  };
  auto torus = [](float u, float v) {
    const float around = kTwoPi * u, tube = kTwoPi * v;
    return Vector3{(kRing + kTube * std::cos(tube)) * std::cos(around), kTube * std::sin(tube),
                   (kRing + kTube * std::cos(tube)) * std::sin(around)};
  };
  auto torusOut = [](float u, float v) {
    const float around = kTwoPi * u, tube = kTwoPi * v;
    return Vector3{std::cos(tube) * std::cos(around), std::sin(tube), std::cos(tube) * std::sin(around)};
  };
  return {
      {"red", {1, 0, 0, 1}, {4, 2, false, true, sphere, sphere}},
      {"green", {0, 1, 0, 1}, {4, 3, false, true, crystal, crystal}},
      {"blue", {0, 0, 1, 1}, {10, 6, false, true, sphere, sphere}},
      {"yellow", {1, 1, 0, 1}, {10, 6, true, false, torus, torusOut}},
  };
}

// A TCB envelope through (time, value) keys, repeating after the last.
std::unique_ptr<Envelope> repeating(std::initializer_list<std::pair<float, float>> keys) {
  auto envelope = std::make_unique<Envelope>();
  for (const auto& [time, value] : keys) envelope->addKey(time, value);
  envelope->setBehaviours(Envelope::kBehaviourRepeat, Envelope::kBehaviourRepeat);
  return envelope;
}

std::unique_ptr<Envelope> constant(float value) {
  auto envelope = std::make_unique<Envelope>();
  envelope->addKey(0.0f, value);
  return envelope;
}

// An animated group at `centre`, `phase` (0..1) into its cycles.
TransformNode* addGroup(Scene& scene, const Vector3& centre, float phase, int32_t firstPrimitive,
                        int32_t primitiveCount) {
  auto* group = new TransformNode(&scene);
  const float bobStart = -phase * kBobPeriod;
  group->setPositionHandler(std::make_unique<LW6KeyframeHandler>(
      constant(centre.x),
      repeating({{bobStart, centre.y}, {bobStart + kBobPeriod / 2.0f, centre.y + kBobHeight},
                 {bobStart + kBobPeriod, centre.y}}),
      constant(centre.z)));
  const float turnStart = -phase * kTurnPeriod;
  auto heading = std::make_unique<Envelope>();
  Envelope::Key key;
  key.shape = Envelope::kShapeLinear;
  key.time = turnStart;
  heading->addKey(key);
  key.time = turnStart + kTurnPeriod;
  key.value = kDegreesPerTurn;
  heading->addKey(key);
  heading->setBehaviours(Envelope::kBehaviourRepeat, Envelope::kBehaviourRepeat);
  group->setRotationControler(std::make_unique<EulerAnglesRotationControler>(
      std::make_unique<LW6KeyframeHandler>(constant(0.0f), std::move(heading), constant(0.0f))));
  group->attachTo(scene.root());

  const float half = (kShapesPerSide - 1) * kShapeSpacing / 2.0f;
  for (int row = 0; row < kShapesPerSide; ++row) {
    for (int column = 0; column < kShapesPerSide; ++column) {
      const int32_t which = firstPrimitive + (row * kShapesPerSide + column) % primitiveCount;
      auto* shape = new ShapeNode(&scene, which);
      shape->offsetMatrix.translation(column * kShapeSpacing - half, 0.0f, row * kShapeSpacing - half);
      shape->attachTo(group);
    }
  }
  return group;
}

std::unique_ptr<Scene> buildScene() {
  auto scene = std::make_unique<Scene>();
  scene->setRoot(new TransformNode(scene.get()));
  int32_t first = -1;
  const std::vector<PrimitiveRecipe> all = recipes();
  for (const PrimitiveRecipe& recipe : all) {
    auto material = std::make_unique<Surface>(recipe.material, scene.get());
    material->setColour(recipe.colour);
    scene->addMaterial(std::move(material));
    const int32_t index = scene->addPrimitive(meshOf(recipe.shape, recipe.material));
    if (first < 0) first = index;
  }
  const float half = (kGroupsPerSide - 1) * kGroupSpacing / 2.0f;
  for (int row = 0; row < kGroupsPerSide; ++row) {
    for (int column = 0; column < kGroupsPerSide; ++column) {
      const float phase = float(row * kGroupsPerSide + column) / (kGroupsPerSide * kGroupsPerSide);
      addGroup(*scene, {column * kGroupSpacing - half, 0.0f, row * kGroupSpacing - half}, phase, first,
               int32_t(all.size()));
    }
  }
  (new CameraNode(Camera(kEye, kTarget, {0, 1, 0}, kNear, kFar, kHalfWidth, kHalfHeight), scene.get()))
      ->attachTo(scene->root());
  scene->setCamera(0);
  scene->prepare();
  return scene;
}

int countNodes(const SceneNode* first) {
  int count = 0;
  for (const SceneNode* node = first; node; node = node->nextSibling()) count += 1 + countNodes(node->firstChild());
  return count;
}

// What the render traversal queues at the scene's current state: visible
// shape nodes (own box not outside the view) and queued pieces.
struct Queued {
  int shapes = 0;
  size_t pieces = 0;
  size_t triangles = 0;
};

Queued queuedNow(Scene& scene) {
  Queued queued;
  const Camera& camera = *scene.cameras().front();
  std::function<void(SceneNode*)> walk = [&](SceneNode* first) {
    for (SceneNode* node = first; node; node = node->nextSibling()) {
      if (auto* shape = dynamic_cast<ShapeNode*>(node)) {
        if (!shape->ownBounds.empty && !camera.frustum().rejectsOrientedBox(shape->ownBounds)) ++queued.shapes;
      }
      walk(node->firstChild());
    }
  };
  walk(scene.root());
  RenderVisitor visitor(camera, &scene, scene.materials().size());
  krv::accept(scene.root(), visitor);
  for (const RetainedModeData::Bucket& bucket : visitor.buckets.buckets) {
    queued.pieces += bucket.size();
    for (const RetainedModeData::Entry& entry : bucket) {
      const auto& element = static_cast<const MeshPrimitive::RenderSubMesh&>(*entry.element);
      queued.triangles += element.owner()->pieces()[element.piece()].data->triangleCount;
    }
  }
  return queued;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds spent in each phase of a frame, summed over the frames run.
struct Phases {
  long frames = 0;
  double update = 0.0;   // seconds: Scene::animate
  double render = 0.0;   // seconds: Scene::render (cull, queue, GL calls)
  double present = 0.0;  // seconds: clear, swap, glFinish
  double total() const { return update + render + present; }
};

// Runs `frame` (given the animation time) for about `seconds`, after a few
// warm-up frames followed by `afterWarmUp`; returns the frames run and the
// seconds they took.
template <class Frame>
std::pair<long, double> repeat(double seconds, Frame frame, const std::function<void()>& afterWarmUp = {}) {
  long frames = 0;
  for (int i = 0; i < kWarmUpFrames; ++i) frame(float(frames++) * kFrameStep);
  if (afterWarmUp) afterWarmUp();
  const Clock::time_point start = Clock::now();
  long timed = 0;
  double elapsed = 0.0;
  do {
    frame(float(frames++) * kFrameStep);
    ++timed;
    elapsed = secondsSince(start);
  } while (elapsed < seconds);
  return {timed, elapsed};
}

// Share of the 800x600 picture covered by geometry (not the clear colour).
double coveredShare() {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  size_t covered = 0;
  for (size_t p = 0; p < pixels.size(); p += 4) {
    if (pixels[p] || pixels[p + 1] || pixels[p + 2]) ++covered;
  }
  return double(covered) / (double(kWidth) * kHeight);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  // The headless device the GL tests open, through their shared helper.
  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  const std::string error = openHeadlessDevice(kWidth, kHeight, surface, device);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  renderDevice = device.get();
  // The frame state the frame loop gives every brush.
  krv::setFrameState();
  glViewport(0, 0, kWidth, kHeight);

  const Clock::time_point buildStart = Clock::now();
  std::unique_ptr<Scene> scene = buildScene();
  const double buildSeconds = secondsSince(buildStart);
  const int nodes = countNodes(scene->root());

  // Update alone.
  const auto [updateFrames, updateSeconds] = repeat(seconds, [&](float time) { scene->animate(time); });

  // Cull and queue alone: the buckets are dropped undrawn. Piece arrays are
  // built at the first queueing, during the warm-up. The scene's one camera
  // (render switches to it, this traversal does not).
  const Camera& camera = *scene->cameras().front();
  const auto [cullFrames, cullSeconds] = repeat(seconds, [&](float) {
    RenderVisitor visitor(camera, scene.get(), scene->materials().size());
    krv::accept(scene->root(), visitor);
  });

  // Whole frames.
  Phases phases;
  const auto [frameCount, frameSeconds] = repeat(seconds, [&](float time) {
    Clock::time_point t = Clock::now();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const double clearing = secondsSince(t);
    t = Clock::now();
    scene->animate(time);
    phases.update += secondsSince(t);
    t = Clock::now();
    scene->render();
    phases.render += secondsSince(t);
    t = Clock::now();
    renderDevice->swapBuffers();
    glFinish();
    phases.present += clearing + secondsSince(t);
    ++phases.frames;
  }, [&] { phases = Phases{}; });
  // One more frame at time 0, the same in every run, for the figures of
  // what is drawn.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene->animate(0.0f);
  renderStateCache->resetGLCallCount();
  scene->render();
  const uint32_t cacheCalls = renderStateCache->glCallCount();
  const double covered = coveredShare();
  const Queued queued = queuedNow(*scene);

  const double framesPerSecond = double(frameCount) / frameSeconds;
  const double frameMicroseconds = kMicrosecondsPerSecond / framesPerSecond;
  const double updateMicroseconds = kMicrosecondsPerSecond * updateSeconds / double(updateFrames);
  const double cullMicroseconds = kMicrosecondsPerSecond * cullSeconds / double(cullFrames);

  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("scene: %d nodes (%d shape nodes under %d transform nodes, a root and a camera), built in %.2f s\n",
              nodes, kShapeCount, kGroupsPerSide * kGroupsPerSide, buildSeconds);
  std::printf("primitives:");
  for (const Primitive* primitive : scene->primitives()) {
    const auto* mesh = static_cast<const MeshPrimitive*>(primitive);
    std::printf(" %u", mesh->pieces().empty() ? 0u : mesh->pieces()[0].data->triangleCount);
  }
  std::printf(" triangles\n");
  std::printf("frame at 0 s: %d shapes in view, %zu pieces queued, %zu triangles, %.0f%% of pixels covered, "
              "%u GL calls through the state cache\n",
              queued.shapes, queued.pieces, queued.triangles, kPercent * covered, cacheCalls);
  std::printf("\n%-44s %10s %12s %14s\n", "case (800x600, headless)", "frames/s", "us/frame", "us/node");
  const struct {
    const char* name;
    double microseconds;
  } rows[] = {{"update alone (animate)", updateMicroseconds},
              {"cull + queue alone (no GL)", cullMicroseconds},
              {"whole frame (animate + render + swap)", frameMicroseconds}};
  for (const auto& row : rows) {
    std::printf("%-44s %10.1f %12.0f %14.3f\n", row.name, kMicrosecondsPerSecond / row.microseconds,
                row.microseconds, row.microseconds / nodes);
  }
  std::printf("\nwhole frame split (%ld frames): update %.0f%%, render %.0f%%, clear + swap + glFinish %.0f%%\n",
              phases.frames, kPercent * phases.update / phases.total(), kPercent * phases.render / phases.total(),
              kPercent * phases.present / phases.total());
  std::printf("  per frame: update %.0f us, render %.0f us, clear + swap + glFinish %.0f us\n",
              kMicrosecondsPerSecond * phases.update / double(phases.frames),
              kMicrosecondsPerSecond * phases.render / double(phases.frames),
              kMicrosecondsPerSecond * phases.present / double(phases.frames));

  scene.reset();
  renderDevice = nullptr;
  device->release();
  return 0;
}
