// MeshPrimitive::rebuild on a 200,000-triangle mesh (cut by material, cut
// by size, each piece ordered for the vertex cache), and how good that order
// is: vertices transformed per triangle (ACMR) with a simulated FIFO vertex
// cache, for the pieces' triangles in input order, in the engine's order and
// in meshoptimizer's orders on the very same pieces.
//
// The mesh is a finely tessellated torus with a noisy tube radius, corner
// normals, texture coordinates with seams and a few material slots in bands,
// its triangles shuffled with a fixed seed (as a converter's output may be).

#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "bench/BenchMain.h"
#include "geometry/TriangleStripBuilder.h"
#include "render/MeshPrimitive.h"
#include "render/MeshPrimitive_build.h"

namespace {

// Quads around the torus ring and around its tube: 500 * 200 quads make
// 200,000 triangles.
constexpr int kRingSegments = 500;
constexpr int kTubeSegments = 200;
constexpr uint32_t kTriangleCount = 2 * kRingSegments * kTubeSegments;  // triangles
constexpr float kRingRadius = 10.0f;  // metres
constexpr float kTubeRadius = 3.0f;   // metres
// The tube radius varies by up to this fraction at each vertex.
constexpr float kRadiusNoise = 0.02f;
// Material slots, laid round the ring in this many bands (slot = band mod
// slots), so that each slot has two separate stretches.
constexpr uint32_t kMaterialSlots = 4;
constexpr int kMaterialBands = 8;
// Fixed seeds: the same mesh and the same order in every run.
constexpr uint32_t kNoiseSeed = 1234;
constexpr uint32_t kShuffleSeed = 5678;
// Entries of the simulated FIFO vertex cache (the builder's default target).
constexpr uint32_t kCacheEntries = 16;
// Seconds each case runs at least: a rebuild takes most of a second.
constexpr double kMinSeconds = 2.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kNanosecondsPerMillisecond = 1.0e6;
constexpr double kPercent = 100.0;

// The mesh, built once: about 0.1 s of set-up each program run.
const krv::RobustMesh& torus() {
  static const std::unique_ptr<krv::RobustMesh> mesh = [] {
    std::mt19937 random(kNoiseSeed);
    std::uniform_real_distribution<float> noise(-kRadiusNoise, kRadiusNoise);
    // Shared positions and normals on the closed grid; texture coordinates
    // on the open one (a seam where each angle wraps round).
    std::vector<Vector3> positions, normals;
    for (int i = 0; i < kRingSegments; ++i) {
      const double ring = kTwoPi * i / kRingSegments;
      for (int j = 0; j < kTubeSegments; ++j) {
        const double tube = kTwoPi * j / kTubeSegments;
        const double r = kTubeRadius * (1.0f + noise(random));
        const Vector3 normal{float(std::cos(ring) * std::cos(tube)), float(std::sin(ring) * std::cos(tube)),
                             float(std::sin(tube))};
        normals.push_back(normal);
        positions.push_back({float((kRingRadius + r * std::cos(tube)) * std::cos(ring)),
                             float((kRingRadius + r * std::cos(tube)) * std::sin(ring)), float(r * std::sin(tube))});
      }
    }
    auto at = [](int i, int j) { return int32_t((i % kRingSegments) * kTubeSegments + j % kTubeSegments); };
    auto uv = [](int i, int j) { return Vector2{float(i) / kRingSegments, float(j) / kTubeSegments}; };

    struct Corner {
      int i, j;
    };
    std::vector<std::array<Corner, 3>> triangles;
    for (int i = 0; i < kRingSegments; ++i) {
      for (int j = 0; j < kTubeSegments; ++j) {
        triangles.push_back({Corner{i, j}, Corner{i + 1, j}, Corner{i, j + 1}});
        triangles.push_back({Corner{i, j + 1}, Corner{i + 1, j}, Corner{i + 1, j + 1}});
      }
    }
    std::shuffle(triangles.begin(), triangles.end(), std::mt19937(kShuffleSeed));

    std::vector<int32_t> positionTriangles, slots;
    std::vector<Vector3> cornerNormals;
    std::vector<Vector2> cornerTexCoords;
    for (const auto& triangle : triangles) {
      for (const Corner& c : triangle) {
        positionTriangles.push_back(at(c.i, c.j));
        cornerNormals.push_back(normals[size_t(at(c.i, c.j))]);
        cornerTexCoords.push_back(uv(c.i, c.j));
      }
      const int band = std::min(triangle[0].i, triangle[1].i) * kMaterialBands / kRingSegments;
      slots.push_back(int32_t(uint32_t(band) % kMaterialSlots));
    }
    auto built = std::make_unique<krv::RobustMesh>();
    built->setPositions(std::move(positions), std::move(positionTriangles), std::move(slots), kMaterialSlots);
    built->setCornerNormals(cornerNormals);
    built->setCornerTexCoords(0, cornerTexCoords);
    return built;
  }();
  return *mesh;
}

// The pieces rebuild makes, before their triangles are ordered: the same
// cuts (meshbuild::splitByMaterial, then meshbuild::splitAtMean in
// addPiece's order) without the final reordering.
std::vector<MeshPrimitive::Piece> unorderedPieces(const krv::RobustMesh& mesh) {
  std::vector<MeshPrimitive::Piece> out;
  for (MeshPrimitive::Piece& bySlot : meshbuild::splitByMaterial(mesh)) {
    std::vector<std::unique_ptr<MeshPiece>> pending;
    pending.push_back(std::move(bySlot.data));
    while (!pending.empty()) {
      std::unique_ptr<MeshPiece> current = std::move(pending.back());
      pending.pop_back();
      if (current->triangleCount >= MeshPrimitive::kSplitTriangleCount) {
        auto lower = std::make_unique<MeshPiece>();
        auto upper = std::make_unique<MeshPiece>();
        if (meshbuild::splitAtMean(*current, *lower, *upper)) {
          pending.push_back(std::move(upper));
          pending.push_back(std::move(lower));
          continue;
        }
      }
      out.push_back({bySlot.materialSlot, std::move(current)});
    }
  }
  return out;
}

// One piece's index list in 32 bits, with its vertex count.
struct IndexList {
  std::vector<uint32_t> indices;
  uint32_t vertexCount = 0;
};

std::vector<IndexList> indexLists(const std::vector<MeshPrimitive::Piece>& pieces) {
  std::vector<IndexList> lists;
  for (const MeshPrimitive::Piece& piece : pieces) {
    const MeshPiece& data = *piece.data;
    IndexList list;
    list.vertexCount = data.vertexCount;
    if (data.uses32BitIndices()) {
      list.indices = data.indices32;
    } else {
      list.indices.assign(data.indices16.begin(), data.indices16.end());
    }
    lists.push_back(std::move(list));
  }
  return lists;
}

// The unordered pieces, built once, in both widths.
const std::vector<MeshPrimitive::Piece>& inputPieces() {
  static const std::vector<MeshPrimitive::Piece> pieces = unorderedPieces(torus());
  return pieces;
}
const std::vector<IndexList>& inputLists() {
  static const std::vector<IndexList> lists = indexLists(inputPieces());
  return lists;
}

// Vertices a cold FIFO cache of kCacheEntries transforms for `list`. The
// same model as meshopt_analyzeVertexCache with no warp and no primitive
// group limit: a vertex is a hit while fewer than kCacheEntries vertices
// have been transformed since it was.
uint64_t fifoMisses(const IndexList& list) {
  constexpr int64_t kNever = std::numeric_limits<int64_t>::min() / 2;
  std::vector<int64_t> transformedAt(list.vertexCount, kNever);  // miss count when it went in
  int64_t misses = 0;
  for (uint32_t v : list.indices) {
    if (misses - transformedAt[v] > int64_t(kCacheEntries)) transformedAt[v] = misses++;
  }
  return uint64_t(misses);
}

struct CacheFigure {
  uint64_t transformed = 0;  // vertices
  uint64_t triangles = 0;
  uint64_t vertices = 0;     // distinct, summed over pieces
  double acmr() const { return double(transformed) / double(triangles); }
};

// Every piece drawn with a cold cache (one draw call each).
CacheFigure cacheFigure(const std::vector<IndexList>& lists) {
  CacheFigure figure;
  for (const IndexList& list : lists) {
    figure.transformed += fifoMisses(list);
    figure.triangles += list.indices.size() / 3;
    figure.vertices += list.vertexCount;
  }
  return figure;
}

// The same pieces through a meshoptimizer reordering.
template <class Optimise>
std::vector<IndexList> reordered(const std::vector<IndexList>& input, Optimise optimise) {
  std::vector<IndexList> out = input;
  for (size_t p = 0; p < input.size(); ++p) {
    optimise(out[p].indices.data(), input[p].indices.data(), input[p].indices.size(), input[p].vertexCount);
  }
  return out;
}

void optimiseDefault(uint32_t* out, const uint32_t* in, size_t count, uint32_t vertices) {
  meshopt_optimizeVertexCache(out, in, count, vertices);
}
void optimiseFifo(uint32_t* out, const uint32_t* in, size_t count, uint32_t vertices) {
  meshopt_optimizeVertexCacheFifo(out, in, count, vertices, kCacheEntries);
}

// --- Timed ------------------------------------------------------------------

// The whole rebuild, without mesh processing.
void rebuildMesh(benchmark::State& state) {
  MeshPrimitive primitive(std::make_unique<krv::RobustMesh>(torus()));
  for (auto _ : state) {
    primitive.rebuild(false, 0);
    benchmark::DoNotOptimize(primitive.pieces().data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kTriangleCount));
}

// Its first step alone: one piece per material slot.
void splitByMaterial(benchmark::State& state) {
  const krv::RobustMesh& mesh = torus();
  for (auto _ : state) {
    std::vector<MeshPrimitive::Piece> pieces = meshbuild::splitByMaterial(mesh);
    benchmark::DoNotOptimize(pieces.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kTriangleCount));
}

// The reordering step alone: every final piece, by the engine's builder.
void reorderEngine(benchmark::State& state) {
  const std::vector<MeshPrimitive::Piece>& pieces = inputPieces();
  std::vector<uint16_t> work;
  for (auto _ : state) {
    for (const MeshPrimitive::Piece& piece : pieces) {
      work = piece.data->indices16;
      geometry::reorderTriangleList(work);
      benchmark::DoNotOptimize(work.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kTriangleCount));
}

// The same pieces through meshoptimizer (32-bit lists made beforehand).
template <void (*Optimise)(uint32_t*, const uint32_t*, size_t, uint32_t)>
void reorderMeshopt(benchmark::State& state) {
  const std::vector<IndexList>& lists = inputLists();
  std::vector<uint32_t> out;
  for (auto _ : state) {
    for (const IndexList& list : lists) {
      out.resize(list.indices.size());
      Optimise(out.data(), list.indices.data(), list.indices.size(), list.vertexCount);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kTriangleCount));
}

// Names of the timed cases, shared with the summary.
constexpr const char* kRebuildCase = "mesh/rebuild_200000";
constexpr const char* kSplitCase = "mesh/split_by_material";
constexpr const char* kEngineCase = "pieces/reorder_engine";
constexpr const char* kMeshoptCase = "pieces/reorder_meshopt";
constexpr const char* kMeshoptFifoCase = "pieces/reorder_meshopt_fifo16";

// Milliseconds of a case, or a negative number when it did not run (filter).
double milliseconds(const bench::Results& results, const char* name) {
  const auto found = results.find(name);
  return found == results.end() ? -1.0 : found->second * kMillisecondsPerSecond;
}

void printSummary(const bench::Results& results) {
  const krv::RobustMesh& mesh = torus();
  MeshPrimitive primitive(std::make_unique<krv::RobustMesh>(mesh));
  primitive.rebuild(false, 0);
  const std::vector<IndexList>& input = inputLists();
  const std::vector<IndexList> engine = indexLists(primitive.pieces());

  // The replayed cuts must be the rebuild's: same pieces, same sizes.
  bool same = engine.size() == input.size();
  for (size_t p = 0; same && p < input.size(); ++p) {
    same = engine[p].vertexCount == input[p].vertexCount && engine[p].indices.size() == input[p].indices.size();
  }
  if (!same) std::printf("\nwarning: the replayed cuts differ from rebuild's pieces; column 'input' is not comparable\n");

  const CacheFigure inputFigure = cacheFigure(input);
  const CacheFigure engineFigure = cacheFigure(engine);
  const CacheFigure meshoptFigure = cacheFigure(reordered(input, optimiseDefault));
  const CacheFigure fifoFigure = cacheFigure(reordered(input, optimiseFifo));

  // Cross-check of the simulation on the engine's order.
  uint64_t analysed = 0;
  for (const IndexList& list : engine) {
    analysed += meshopt_analyzeVertexCache(list.indices.data(), list.indices.size(), list.vertexCount, kCacheEntries, 0, 0)
                    .vertices_transformed;
  }

  uint32_t smallest = std::numeric_limits<uint32_t>::max(), largest = 0;
  for (const IndexList& list : engine) {
    smallest = std::min(smallest, uint32_t(list.indices.size() / 3));
    largest = std::max(largest, uint32_t(list.indices.size() / 3));
  }

  const double rebuild = milliseconds(results, kRebuildCase);
  const double split = milliseconds(results, kSplitCase);
  std::printf("\nMesh: torus, %u triangles, %zu positions, %u material slots, triangles shuffled\n",
              mesh.triangleCount(), mesh.positions.values.size(), mesh.materialCount);
  std::printf("Pieces: %zu (%u to %u triangles), %llu vertices in all\n", engine.size(), smallest, largest,
              static_cast<unsigned long long>(engineFigure.vertices));
  if (rebuild > 0.0) {
    std::printf("rebuild: %.4f s per rebuild, %.0f ns per triangle\n", rebuild / kMillisecondsPerSecond,
                rebuild * kNanosecondsPerMillisecond / kTriangleCount);
  }
  if (rebuild > 0.0 && split > 0.0) {
    std::printf("  of which split by material: %.1f ms (%.0f%%)\n", split, kPercent * split / rebuild);
  }

  std::printf("\nVertex cache: FIFO of %u entries, cold at each piece (lower is better)\n", kCacheEntries);
  std::printf("%-38s %8s %12s %14s\n", "order of each piece's triangles", "ACMR", "vs input", "reorder, ms");
  const struct {
    const char* name;
    const CacheFigure& figure;
    const char* timedCase;
  } rows[] = {{"input order (shuffled)", inputFigure, nullptr},
              {"engine rebuild (strip builder, lists)", engineFigure, kEngineCase},
              {"meshopt_optimizeVertexCache", meshoptFigure, kMeshoptCase},
              {"meshopt_optimizeVertexCacheFifo(16)", fifoFigure, kMeshoptFifoCase}};
  for (const auto& row : rows) {
    const double ms = row.timedCase ? milliseconds(results, row.timedCase) : -1.0;
    std::printf("%-38s %8.3f %11.2fx", row.name, row.figure.acmr(), row.figure.acmr() / inputFigure.acmr());
    if (ms >= 0.0) {
      std::printf(" %14.1f\n", ms);
    } else {
      std::printf(" %14s\n", "-");
    }
  }
  std::printf("%-38s %8.3f\n", "floor: vertices / triangles",
              double(engineFigure.vertices) / double(engineFigure.triangles));
  std::printf("(simulation %s meshopt_analyzeVertexCache on the engine's order)\n",
              analysed == engineFigure.transformed ? "agrees with" : "DIFFERS from");
}

bool registerAll() {
  benchmark::RegisterBenchmark(kRebuildCase, rebuildMesh)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
  benchmark::RegisterBenchmark(kSplitCase, splitByMaterial)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
  benchmark::RegisterBenchmark(kEngineCase, reorderEngine)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
  benchmark::RegisterBenchmark(kMeshoptCase, reorderMeshopt<optimiseDefault>)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
  benchmark::RegisterBenchmark(kMeshoptFifoCase, reorderMeshopt<optimiseFifo>)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
  return bench::addSummary(printSummary);
}

[[maybe_unused]] const bool registered = registerAll();

}  // namespace
