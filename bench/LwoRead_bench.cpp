// Reading LightWave objects: our reader (file to krv::RobustMesh, polygons
// tessellated, corner colours and texture coordinates made) against assimp's
// importer (aiImportFile with triangulation) on the same files of the shared
// fixtures, in one run. Prints assimp's time / ours per file; the target is
// 3 or more. Without assimp at build time only our reader is measured.
//
// Files that our reader refuses (several layers) or that give no mesh are
// left out of both. Times are the thread's CPU time per file read (the
// machines that run this are often busy with builds, which wall-clock times
// of a few dozen microseconds do not survive).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef KRV_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

#include "bench/BenchMain.h"
#include "core/Log.h"
#include "lightwave/ObjectReader.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTargetRatio = 3.0;  // assimp time / our time

struct BenchFile {
  std::string path;
  std::string label;  // the name in the benchmark names
};

// The fixture objects our reader turns into a mesh.
std::vector<BenchFile> benchFiles() {
  std::vector<BenchFile> files;
  const fs::path root = fs::path(KRV_FIXTURES_DIR) / "lightwave";
  std::error_code error;
  if (!fs::exists(root, error)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root, error)) {
    if (!e.is_regular_file() || e.path().extension() != ".lwo") continue;
    try {
      if (!LW::loadRobustMesh(e.path().string())) continue;
    } catch (bool) {
      continue;
    }
    files.push_back({e.path().string(), e.path().filename().string()});
  }
  std::sort(files.begin(), files.end(), [](const BenchFile& a, const BenchFile& b) { return a.label < b.label; });
  return files;
}

const std::vector<BenchFile>& files() {
  static const std::vector<BenchFile> list = benchFiles();
  return list;
}

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void ours(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const double start = threadSeconds();
    auto mesh = LW::loadRobustMesh(path);
    benchmark::DoNotOptimize(mesh.get());
    mesh.reset();
    state.SetIterationTime(threadSeconds() - start);
  }
}

#ifdef KRV_HAVE_ASSIMP
void theirs(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const double start = threadSeconds();
    const aiScene* scene = aiImportFile(path.c_str(), aiProcess_Triangulate);
    if (scene == nullptr) {
      state.SkipWithError(aiGetErrorString());
      return;
    }
    benchmark::DoNotOptimize(scene->mNumMeshes);
    aiReleaseImport(scene);
    state.SetIterationTime(threadSeconds() - start);
  }
}
#endif

const bool registered = [] {
  // The reader's log goes nowhere while measuring (the default sink).
  for (const BenchFile& f : files()) {
    benchmark::RegisterBenchmark(("lwo/ours/" + f.label).c_str(), ours, f.path)->UseManualTime();
#ifdef KRV_HAVE_ASSIMP
    benchmark::RegisterBenchmark(("lwo/assimp/" + f.label).c_str(), theirs, f.path)->UseManualTime();
#endif
  }
  return bench::addSummary([](const bench::Results& results) {
    if (files().empty()) {
      std::printf("\nNo LightWave fixtures under %s/lightwave: nothing measured.\n", KRV_FIXTURES_DIR);
      return;
    }
#ifndef KRV_HAVE_ASSIMP
    std::printf("\nassimp was not found when this benchmark was built: the comparison is skipped.\n");
#endif
    std::printf("\nLWO2 file to mesh, thread CPU time per file (target: assimp / ours >= %.0f)\n", kTargetRatio);
    std::printf("%-48s %12s %12s %10s\n", "file", "ours (us)", "assimp (us)", "ratio");
    for (const BenchFile& f : files()) {
      const auto mine = results.find("lwo/ours/" + f.label);
      const auto other = results.find("lwo/assimp/" + f.label);
      if (mine == results.end()) continue;
      if (other == results.end()) {
        std::printf("%-48s %12.1f %12s %10s\n", f.label.c_str(), mine->second * 1e6, "-", "-");
        continue;
      }
      const double ratio = other->second / mine->second;
      std::printf("%-48s %12.1f %12.1f %9.2fx%s\n", f.label.c_str(), mine->second * 1e6, other->second * 1e6, ratio,
                  ratio >= kTargetRatio ? "" : "  (below target)");
    }
  });
}();

}  // namespace
