// Frustum culling cost: a camera's frustum tested against a million random
// boxes scattered around it. Prints nanoseconds per box at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/BenchMain.h"
#include "render/Camera.h"

namespace {

constexpr int kBoxCount = 1000000;  // boxes per timed pass

struct BoxSet {
  std::vector<Vector3> min, max;
  std::vector<OBox> oriented;
};

// Box centres spread over a region a little larger than the frustum, so that
// some boxes are inside, some straddle a plane and most are rejected by one
// plane or another (as in a scene seen through one camera).
const BoxSet& boxes() {
  static const BoxSet set = [] {
    BoxSet s;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-600.0f, 600.0f), depth(-200.0f, 1200.0f), half(0.5f, 20.0f),
        angle(0.0f, 360.0f);
    s.min.reserve(kBoxCount);
    s.max.reserve(kBoxCount);
    s.oriented.reserve(kBoxCount);
    for (int i = 0; i < kBoxCount; ++i) {
      const Vector3 centre(across(random), across(random), depth(random));
      const Vector3 h(half(random), half(random), half(random));
      s.min.push_back(centre - h);
      s.max.push_back(centre + h);
      AABox local;
      local.extend(h * -1.0f);
      local.extend(h);
      Matrix44 rotation, translation;
      rotation.rotationAxis(across(random), across(random), across(random), angle(random));
      translation.translation(centre);
      s.oriented.push_back(OBox::fromTransformed(local, translation * rotation));
    }
    return s;
  }();
  return set;
}

Camera benchCamera() { return Camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 1000.0f, 0.4f, 0.3f); }

void rejectsBox(benchmark::State& state) {
  const BoxSet& set = boxes();
  const Camera camera = benchCamera();
  const ConvexVolume& frustum = camera.frustum();  // through the base, as the scene walk does
  int rejected = 0;
  for (auto _ : state) {
    rejected = 0;
    for (int i = 0; i < kBoxCount; ++i) rejected += frustum.rejectsBox(set.min[i], set.max[i]);
    benchmark::DoNotOptimize(rejected);
  }
  state.counters["rejected%"] = 100.0 * rejected / kBoxCount;
  state.SetItemsProcessed(state.iterations() * kBoxCount);
}

void rejectsOrientedBox(benchmark::State& state) {
  const BoxSet& set = boxes();
  const Camera camera = benchCamera();
  const ConvexVolume& frustum = camera.frustum();
  int rejected = 0;
  for (auto _ : state) {
    rejected = 0;
    for (int i = 0; i < kBoxCount; ++i) rejected += frustum.rejectsOrientedBox(set.oriented[i]);
    benchmark::DoNotOptimize(rejected);
  }
  state.counters["rejected%"] = 100.0 * rejected / kBoxCount;
  state.SetItemsProcessed(state.iterations() * kBoxCount);
}

BENCHMARK(rejectsBox)->Unit(benchmark::kMillisecond);
BENCHMARK(rejectsOrientedBox)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool summary = bench::addSummary([](const bench::Results& results) {
  std::printf("\nfrustum culling, %d random boxes\n", kBoxCount);
  for (const char* name : {"rejectsBox", "rejectsOrientedBox"}) {
    const auto found = results.find(name);
    if (found != results.end()) std::printf("%20s %8.2f ns/box\n", name, found->second * 1e9 / kBoxCount);
  }
});

}  // namespace
