// The LightWave fixture scene: converted into a scene graph (parse, object
// read, conversion) and, once converted and stored, its scene file read
// back (decompression, records, preparation). Textures are not loaded, so
// no OpenGL is needed. Prints both times.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "lightwave/LwsConvert.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"

namespace {

const std::string kFolder = std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models/LWS";
const std::string kScene = kFolder + "/move_x_oldformat_6.lws";

std::unique_ptr<Scene> convertFixture() {
  try {
    return LW::loadScene(kScene, LW::kLoadNoTextures, std::vector<std::string>{kFolder});
  } catch (bool) {
    return nullptr;
  }
}

// Each iteration converts from scratch, and the scene is destroyed at the end of the iteration, so
// its freeing is timed as well.
void BM_ConvertFixtureScene(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<Scene> scene = convertFixture();
    if (!scene) {
      state.SkipWithError("the fixture scene does not convert (fixtures absent?)");
      return;
    }
    benchmark::DoNotOptimize(scene.get());
  }
}
BENCHMARK(BM_ConvertFixtureScene)->Unit(benchmark::kMicrosecond);

void BM_LoadConvertedSceneFile(benchmark::State& state) {
  // Conversion happens once, outside the timed loop, so only the read of the stored scene file is
  // measured.
  std::unique_ptr<Scene> converted = convertFixture();
  if (!converted) {
    state.SkipWithError("the fixture scene does not convert (fixtures absent?)");
    return;
  }
  // mkstemp replaces the XXXXXX with a unique name and creates the file; the descriptor is closed
  // at once because saveSceneFile is given the path.
  char path[] = "/tmp/krv_lws_benchXXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  if (!saveSceneFile(*converted, path)) {
    state.SkipWithError("the converted scene cannot be written");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<Scene> scene = loadSceneFile(path);
    benchmark::DoNotOptimize(scene.get());
  }
  // The file is removed only once timing has ended.
  std::remove(path);
}
BENCHMARK(BM_LoadConvertedSceneFile)->Unit(benchmark::kMicrosecond);

// Runs after all benchmarks and prints nothing unless both ran; the ratio is conversion over load,
// so 300 us against 60 us prints 5.0x.
const bool kSummary = bench::addSummary([](const bench::Results& results) {
  const auto convert = results.find("BM_ConvertFixtureScene");
  const auto load = results.find("BM_LoadConvertedSceneFile");
  if (convert == results.end() || load == results.end()) return;
  std::printf("\nFixture scene: conversion %.1f us, scene file load %.1f us (%.1fx)\n", convert->second * 1e6,
              load->second * 1e6, convert->second / load->second);
});

}  // namespace
