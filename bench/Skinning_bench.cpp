// Skinning: a skin over a grid mesh deformed by a number of bones each
// frame. Prints deformed vertices x bones per second for each size, the
// figure the work grows with (every updated bone weighs every vertex).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "render/MeshPrimitive.h"
#include "render/RobustMesh.h"
#include "scene/KeyframeHandler.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/TransformNode.h"

namespace {

// A flat grid of side x side vertices in the XZ plane, two triangles a cell.
std::unique_ptr<MeshPrimitive> gridMesh(int side) {
  std::vector<Vector3> positions;
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) positions.push_back({float(x) / float(side) * 10.0f, 0.0f, float(z) / float(side) * 10.0f});
  std::vector<int32_t> triangles;
  for (int z = 0; z + 1 < side; ++z) {
    for (int x = 0; x + 1 < side; ++x) {
      const int32_t a = z * side + x, b = a + 1, c = a + side, d = c + 1;
      triangles.insert(triangles.end(), {a, c, b, b, c, d});
    }
  }
  std::vector<int32_t> slots(triangles.size() / 3, 0);
  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(std::move(positions), std::move(triangles), std::move(slots), 1);
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->addMaterialName("skin");
  primitive->rebuild(false, 0);
  return primitive;
}

// A skin over the grid with `bones` bones spread along it, each moved a
// little from its rest placement.
struct SkinnedGrid {
  SkinnedGrid(int side, int bones) {
    auto* root = new TransformNode(&scene);
    scene.setRoot(root);
    const int32_t source = scene.addPrimitive(gridMesh(side));
    skin = new SkinNode(&scene);
    skin->attachTo(root);
    skin->setSource(static_cast<MeshPrimitive*>(scene.primitive(source)));
    for (int i = 0; i < bones; ++i) {
      const Vector3 rest(10.0f * float(i) / float(bones), 0.0f, 0.0f);
      auto* carrier = new TransformNode(&scene);
      carrier->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(rest + Vector3(0, 0.5f, 0)));
      carrier->setRotationControler(std::make_unique<EulerAnglesRotationControler>(
          std::make_unique<ConstantKeyframeHandler>(Vector3(0, 0, 10.0f))));
      carrier->attachTo(skin);
      auto* bone = new BoneNode(&scene);
      bone->restPosition = rest;
      bone->restLength = 10.0f;
      bone->falloffExponent = 2.0f;
      bone->skin = skin;
      bone->attachTo(carrier);
    }
    scene.animate(0.0f);
    for (const auto& piece : skin->source()->pieces()) vertices += piece.data->vertexCount;
  }
  Scene scene;
  SkinNode* skin = nullptr;
  size_t vertices = 0;
};

// Deformed vertices x bones of one frame, by "side/bones", for the summary.
std::map<std::string, double>& workPerFrame() {
  static std::map<std::string, double> work;
  return work;
}

void BM_SkinDeform(benchmark::State& state) {
  const int side = int(state.range(0));
  const int bones = int(state.range(1));
  SkinnedGrid grid(side, bones);
  for (auto _ : state) {
    grid.skin->deform();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(grid.vertices) * bones);
  state.counters["vertices"] = double(grid.vertices);
  workPerFrame()[std::to_string(side) + "/" + std::to_string(bones)] = double(grid.vertices) * bones;
}
BENCHMARK(BM_SkinDeform)->Args({100, 1})->Args({100, 4})->Args({100, 16})->Args({300, 8})->Unit(benchmark::kMillisecond);

const bool kSummary = bench::addSummary([](const bench::Results& results) {
  std::printf("\nSkinning: deformed vertices x bones per second\n");
  for (const auto& [name, seconds] : results) {
    if (name.rfind("BM_SkinDeform/", 0) != 0) continue;
    int side = 0, bones = 0;
    if (std::sscanf(name.c_str(), "BM_SkinDeform/%d/%d", &side, &bones) != 2) continue;
    // The pieces' vertices: the grid's, plus those repeated along the cuts.
    const double work = workPerFrame()[std::to_string(side) + "/" + std::to_string(bones)];
    std::printf("  %8.0f vertices x %2d bones: %8.2f ms a frame, %7.1f million vertex-bones/s\n", work / bones,
                bones, seconds * 1e3, work / seconds / 1e6);
  }
});

}  // namespace
