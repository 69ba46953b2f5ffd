// The triangle strip builder in list mode, as meshes use it, on pieces of
// the sizes meshes make (a grid of quads with its triangles shuffled), and a
// whole mesh cut into pieces. Prints the vertex cache figure the reordering
// exists for: transformed vertices per triangle with a 16-entry FIFO cache,
// before and after.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchMain.h"
#include "geometry/TriangleStripBuilder.h"
#include "render/MeshPrimitive.h"

namespace {

// Triangles per piece benchmarked; 998 is the largest even piece meshes keep.
constexpr uint32_t kPieceSizes[] = {128, 512, 998};
// Entries of the FIFO cache used for the figure.
constexpr size_t kFigureCache = 16;

// A grid of quads with about `triangles` triangles, in shuffled order.
std::vector<uint16_t> shuffledGrid(uint32_t triangles) {
  const int width = 16;
  const int height = int(triangles) / (2 * width) + 1;
  std::vector<std::array<uint16_t, 3>> list;
  auto at = [&](int x, int y) { return uint16_t(y * (width + 1) + x); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      list.push_back({at(x, y), at(x + 1, y), at(x, y + 1)});
      list.push_back({at(x, y + 1), at(x + 1, y), at(x + 1, y + 1)});
    }
  }
  list.resize(triangles);
  std::mt19937 random(triangles);
  std::shuffle(list.begin(), list.end(), random);
  std::vector<uint16_t> indices;
  for (const auto& t : list) indices.insert(indices.end(), t.begin(), t.end());
  return indices;
}

// Vertices a FIFO cache of kFigureCache entries transforms, per triangle.
double missesPerTriangle(const std::vector<uint16_t>& indices) {
  std::deque<uint16_t> cache;
  size_t misses = 0;
  for (uint16_t v : indices) {
    if (std::find(cache.begin(), cache.end(), v) != cache.end()) continue;
    ++misses;
    cache.push_front(v);
    if (cache.size() > kFigureCache) cache.pop_back();
  }
  return double(misses) / double(indices.size() / 3);
}

void reorderPiece(benchmark::State& state) {
  const std::vector<uint16_t> input = shuffledGrid(uint32_t(state.range(0)));
  for (auto _ : state) {
    std::vector<uint16_t> indices = input;
    geometry::reorderTriangleList(indices);
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A 100 x 100 quad sheet (20000 triangles): cut by material and size, each
// piece reordered.
void rebuildMesh(benchmark::State& state) {
  const int n = 100;
  std::vector<Vector3> positions;
  std::vector<int32_t> triangles, slots;
  for (int y = 0; y <= n; ++y) {
    for (int x = 0; x <= n; ++x) positions.push_back({float(x), float(y), 0.0f});
  }
  auto at = [&](int x, int y) { return int32_t(y * (n + 1) + x); };
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      triangles.insert(triangles.end(), {at(x, y), at(x + 1, y), at(x, y + 1), at(x, y + 1), at(x + 1, y), at(x + 1, y + 1)});
      slots.insert(slots.end(), {x < n / 2 ? 0 : 1, x < n / 2 ? 0 : 1});
    }
  }
  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(positions, triangles, slots, 2);
  MeshPrimitive primitive(std::move(mesh));
  for (auto _ : state) {
    primitive.rebuild(false, 0);
    benchmark::DoNotOptimize(primitive.pieces().data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(slots.size()));
}

bool registerAll() {
  auto sizes = [](benchmark::internal::Benchmark* b) {
    for (uint32_t n : kPieceSizes) b->Arg(n);
  };
  benchmark::RegisterBenchmark("strips/reorder_piece", reorderPiece)->Apply(sizes)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mesh/rebuild_20000", rebuildMesh)->Unit(benchmark::kMillisecond);
  return bench::addSummary([](const bench::Results&) {
    std::printf("\nVertices transformed per triangle, FIFO cache of %zu (lower is better)\n", kFigureCache);
    std::printf("%10s %10s %10s\n", "triangles", "shuffled", "reordered");
    for (uint32_t n : kPieceSizes) {
      const std::vector<uint16_t> input = shuffledGrid(n);
      std::vector<uint16_t> output = input;
      geometry::reorderTriangleList(output);
      std::printf("%10u %10.2f %10.2f\n", n, missesPerTriangle(input), missesPerTriangle(output));
    }
  });
}

[[maybe_unused]] const bool registered = registerAll();

}  // namespace
