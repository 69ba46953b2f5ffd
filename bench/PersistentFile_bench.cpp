// The cost of the compressed scene file store: a scene-like object stream of
// about 20 MB written and read back through persistent_file with bzip2,
// against raw libbz2 compressing and decompressing the very same bytes with
// the same settings (block size 9, verbosity 0, work factor 30) in one call.
// Two more pairs explain the difference: raw libbz2 called with the sizes the
// layer's records hand to the store (a count, a float, a name at a time), and
// the same records through the memory store (the encodings without bzip2).
// Prints layer time / raw time for writing and for reading. Times are the
// thread's CPU time, the fastest of several repetitions.
//
// The stored classes below stand in for a scene of meshes: many small
// records (materials), animation channels written float by float, meshes
// with quantised float columns, index lists and raw normals, and a few big
// arrays (embedded pictures).

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "persistence/persistent.h"
#include "persistence/persistent_file.h"
#include "persistence/persistent_memory.h"
#include "scene/Envelope.h"

namespace {

// The bzip2 settings of the scene files.
constexpr int kBlockSize = 9;    // x 100 kB
constexpr int kVerbosity = 0;
constexpr int kWorkFactor = 30;
constexpr int kSmallMemory = 0;

// Scene make-up, chosen to give a stream of about 20 MB.
constexpr int kMaterialCount = 6000;       // small records
constexpr int kChannelCount = 1200;        // animation channels
constexpr int kKeysPerChannel = 40;        // keys
constexpr int kMeshCount = 140;            // meshes
constexpr int kMinGridSide = 16;           // vertices along a mesh's grid side
constexpr int kMaxGridSide = 80;           // vertices
constexpr int kPictureCount = 4;           // embedded pictures
constexpr int kPictureSide = 512;          // pixels
constexpr int kPictureChannels = 4;        // bytes per pixel
constexpr uint32_t kSeed = 20240613;

class BenchScene;

// A material: a name, a texture path, a few numbers.
class BenchMaterial : public persistent {
 public:
  std::string name;
  std::string texturePath;
  Vector4 diffuse;
  Vector4 specular;
  float glossiness = 0.0f;
  uint32_t layerCount = 0;
  bool doubleSided = false;
  BenchScene* scene = nullptr;  // not owned

  void serialize(persistent_store& store, bool writing) override {
    store.transfer(writing, name);
    store.transfer(writing, texturePath);
    store.transfer(writing, diffuse);
    store.transfer(writing, specular);
    store.transfer(writing, glossiness);
    store.transferCount(writing, layerCount);
    store.transfer(writing, doubleSided);
    scene = store.transferLink<BenchScene>(writing, scene);
  }
};

// An animated channel: a name and an envelope, whose keys go float by float.
class BenchChannel : public persistent {
 public:
  std::string name;
  Envelope envelope;

  void serialize(persistent_store& store, bool writing) override {
    store.transfer(writing, name);
    envelope.serialize(store, writing);
  }
};

// A mesh: quantised position and texture columns, 16-bit triangles, a
// material slot per triangle, raw normals one vector at a time.
class BenchMesh : public persistent {
 public:
  std::string name;
  AABox bounds;
  std::vector<Vector3> positions;
  std::vector<Vector2> uvs;        // one per position
  std::vector<Vector3> normals;    // one per position
  std::vector<int32_t> triangles;  // 3 per triangle, into positions
  std::vector<int32_t> slots;      // one per triangle
  Matrix44 pivot;
  BenchMaterial* material = nullptr;  // not owned: the scene's

  void serialize(persistent_store& store, bool writing) override {
    store.transfer(writing, name);
    store.transfer(writing, bounds);
    store.transfer(writing, pivot);
    // Bytes each value takes at least: five 16-bit columns and a raw normal.
    constexpr size_t kMinBytesPerValue = 5 * 2 + 12;
    uint32_t valueCount = uint32_t(positions.size());
    if (writing) store.writeCount(valueCount);
    else valueCount = store.readCountFor(kMinBytesPerValue);
    if (writing) {
      std::vector<float> column(valueCount);
      for (int axis = 0; axis < 5; ++axis) {
        for (uint32_t i = 0; i < valueCount; ++i) {
          const Vector3& p = positions[i];
          column[i] = axis == 0 ? p.x : axis == 1 ? p.y : axis == 2 ? p.z : axis == 3 ? uvs[i].u : uvs[i].v;
        }
        store.writeQuantisedColumn(column);
      }
      store.writeTriangles(triangles, valueCount);
      for (const Vector3& n : normals) store.writeVector3(n);
    } else {
      std::vector<float> columns[5];
      for (auto& column : columns) column = store.readQuantisedColumn(valueCount);
      positions.resize(valueCount);
      uvs.resize(valueCount);
      for (uint32_t i = 0; i < valueCount; ++i) {
        positions[i] = {columns[0][i], columns[1][i], columns[2][i]};
        uvs[i] = {columns[3][i], columns[4][i]};
      }
      triangles = store.readTriangles(valueCount);
      normals.resize(valueCount);
      for (Vector3& n : normals) n = store.readVector3();
    }
    store.transferIntList(writing, slots);
    material = store.transferLink<BenchMaterial>(writing, material);
  }
};

// An embedded picture: a name, its size and its pixels in one big array.
class BenchPicture : public persistent {
 public:
  std::string name;
  uint32_t width = 0;   // pixels
  uint32_t height = 0;  // pixels
  std::vector<uint8_t> pixels;

  void serialize(persistent_store& store, bool writing) override {
    store.transfer(writing, name);
    store.transferCount(writing, width);
    store.transferCount(writing, height);
    uint32_t bytes = uint32_t(pixels.size());
    store.transferCount(writing, bytes);
    if (writing) store.writeByteArray(pixels);
    else pixels = store.readByteArray(bytes);
  }
};

// The root: lists of complete records, as a scene lists its parts.
class BenchScene : public persistent {
 public:
  ~BenchScene() override {
    for (persistent* p : materials) delete p;
    for (persistent* p : channels) delete p;
    for (persistent* p : meshes) delete p;
    for (persistent* p : pictures) delete p;
  }

  std::vector<BenchMaterial*> materials;  // owned
  std::vector<BenchChannel*> channels;    // owned
  std::vector<BenchMesh*> meshes;         // owned
  std::vector<BenchPicture*> pictures;    // owned
  std::string title;

  void serialize(persistent_store& store, bool writing) override {
    store.transfer(writing, title);
    transferList(store, writing, materials);
    transferList(store, writing, channels);
    transferList(store, writing, pictures);
    transferList(store, writing, meshes);
  }

 private:
  template <class T>
  static void transferList(persistent_store& store, bool writing, std::vector<T*>& list) {
    if (writing) {
      store.writeCount(uint32_t(list.size()));
      for (const T* item : list) writeRecord(*item, store);
      return;
    }
    const uint32_t count = store.readCountFor(persistent_store::kMinRecordBytes);
    for (uint32_t i = 0; i < count; ++i) list.push_back(readRecordAs<T>(store));
  }
};

KRV_PERSISTENT_CLASS(BenchMaterial, "class BenchMaterial");
KRV_PERSISTENT_CLASS(BenchChannel, "class BenchChannel");
KRV_PERSISTENT_CLASS(BenchMesh, "class BenchMesh");
KRV_PERSISTENT_CLASS(BenchPicture, "class BenchPicture");
KRV_PERSISTENT_CLASS(BenchScene, "class BenchScene");

constexpr const char* kSurfaceWords[] = {"brushed_steel", "chrome", "glass", "rubber", "skin", "concrete", "water"};
constexpr float kTwoPi = 6.2831853f;

// A deformed sphere on a (side x side) grid: smooth positions, normals and
// texture coordinates, grid triangles, material slots in runs.
BenchMesh* makeMesh(int index, int side, std::mt19937& random, BenchMaterial* material) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto* mesh = new BenchMesh;
  mesh->name = "mesh_" + std::to_string(index) + "_" + kSurfaceWords[index % 7];
  mesh->material = material;
  const float radius = 1.0f + 20.0f * unit(random);            // metres
  const float bumps = 0.05f + 0.2f * unit(random);              // share of the radius
  const float frequency = float(2 + int(6.0f * unit(random)));  // bumps per turn
  const Vector3 centre(200.0f * unit(random) - 100.0f, 50.0f * unit(random), 200.0f * unit(random) - 100.0f);
  for (int j = 0; j < side; ++j) {
    const float v = float(j) / float(side - 1);
    const float theta = v * 0.5f * kTwoPi;  // radians
    for (int i = 0; i < side; ++i) {
      const float u = float(i) / float(side - 1);
      const float phi = u * kTwoPi;  // radians
      const Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      const float r = radius * (1.0f + bumps * std::sin(frequency * phi) * std::sin(frequency * theta));
      const Vector3 p(centre.x + r * n.x, centre.y + r * n.y, centre.z + r * n.z);
      mesh->positions.push_back(p);
      mesh->normals.push_back(n);
      mesh->uvs.push_back({u, v});
      mesh->bounds.extend(p);
    }
  }
  const int runLength = 1 + int(unit(random) * 200.0f);  // triangles per slot run
  for (int j = 0; j + 1 < side; ++j) {
    for (int i = 0; i + 1 < side; ++i) {
      const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
      for (int corner : {a, c, b, b, c, d}) mesh->triangles.push_back(corner);
      const int triangle = int(mesh->slots.size());
      mesh->slots.push_back(triangle / runLength % 4);
      mesh->slots.push_back((triangle + 1) / runLength % 4);
    }
  }
  mesh->pivot.translation(centre);
  return mesh;
}

// A picture of smooth gradients and a little noise, like a photographed texture.
BenchPicture* makePicture(int index, std::mt19937& random) {
  std::uniform_int_distribution<int> noise(-6, 6);
  auto* picture = new BenchPicture;
  picture->name = "textures/picture_" + std::to_string(index) + ".tga";
  picture->width = picture->height = kPictureSide;
  picture->pixels.resize(size_t(kPictureSide) * kPictureSide * kPictureChannels);
  uint8_t* out = picture->pixels.data();
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) {
      const float fx = float(x) / kPictureSide, fy = float(y) / kPictureSide;
      const float base[kPictureChannels] = {
          128.0f + 100.0f * std::sin(kTwoPi * (fx * (index + 1) + fy)),
          128.0f + 100.0f * std::cos(kTwoPi * fy * 2.0f),
          128.0f + 100.0f * std::sin(kTwoPi * (fx - fy) * 3.0f),
          255.0f};
      for (float b : base) *out++ = uint8_t(std::clamp(int(b) + (b < 255.0f ? noise(random) : 0), 0, 255));
    }
  }
  return picture;
}

BenchScene* makeScene() {
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto* scene = new BenchScene;
  scene->title = "benchmark scene";
  for (int i = 0; i < kMaterialCount; ++i) {
    auto* m = new BenchMaterial;
    m->name = "material_" + std::to_string(i) + "_" + kSurfaceWords[i % 7];
    m->texturePath = "textures/" + std::string(kSurfaceWords[(i / 7) % 7]) + "_" + std::to_string(i % 50) + ".png";
    m->diffuse = {unit(random), unit(random), unit(random), 1.0f};
    m->specular = {0.5f, 0.5f, 0.5f, unit(random)};
    m->glossiness = 100.0f * unit(random);
    m->layerCount = uint32_t(i % 3);
    m->doubleSided = i % 5 == 0;
    m->scene = scene;
    scene->materials.push_back(m);
  }
  for (int i = 0; i < kChannelCount; ++i) {
    auto* c = new BenchChannel;
    c->name = "node_" + std::to_string(i / 9) + ".channel_" + std::to_string(i % 9);
    float time = 0.0f;  // seconds
    for (int k = 0; k < kKeysPerChannel; ++k) {
      time += 0.1f + 2.0f * unit(random);
      c->envelope.addKey(time, 10.0f * std::sin(time) + unit(random), unit(random) - 0.5f, 0.0f, 0.0f);
    }
    scene->channels.push_back(c);
  }
  for (int i = 0; i < kPictureCount; ++i) scene->pictures.push_back(makePicture(i, random));
  std::uniform_int_distribution<int> side(kMinGridSide, kMaxGridSide);
  for (int i = 0; i < kMeshCount; ++i)
    scene->meshes.push_back(makeMesh(i, side(random), random, scene->materials[size_t(i) % kMaterialCount]));
  return scene;
}

// The memory store, keeping the size of every call it gets: how finely the
// layer hands the stream to its store.
class RecordingMemory : public persistent_memory {
 public:
  using persistent_memory::persistent_memory;
  std::vector<uint32_t> writes;  // bytes per call, in call order
  std::vector<uint32_t> reads;   // bytes per call, in call order
  size_t write(const void* data, size_t size, size_t count) override {
    writes.push_back(uint32_t(size * count));
    return persistent_memory::write(data, size, count);
  }
  size_t read(void* data, size_t size, size_t count) override {
    reads.push_back(uint32_t(size * count));
    return persistent_memory::read(data, size, count);
  }
};

// What every benchmark works on: the scene, its exact stream, the sizes of
// the calls the layer makes for it, and the files.
struct Fixture {
  std::unique_ptr<BenchScene> scene;
  std::vector<uint8_t> stream;      // the layer's bytes before compression
  std::vector<uint32_t> writeCalls;  // bytes per store write, in order
  std::vector<uint32_t> readCalls;   // bytes per store read, in order
  std::filesystem::path directory;
  std::string layerPath;  // written through persistent_file
  std::string rawPath;    // written by raw libbz2

  Fixture() {
    scene.reset(makeScene());
    RecordingMemory writer;
    writeRecord(*scene, writer);
    stream = writer.bytes();
    writeCalls = std::move(writer.writes);
    RecordingMemory reader(stream);
    std::unique_ptr<persistent> root(readRecord(reader));
    readCalls = std::move(reader.reads);
    directory = std::filesystem::temp_directory_path() / ("krv_persistent_file_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    layerPath = (directory / "layer.krv").string();
    rawPath = (directory / "raw.bz2").string();
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The CPU time of this thread (seconds). The benchmarks report it instead of
// wall time: the machine is shared, and waiting for a core is not the cost
// of either side. The files go to the page cache, whose copying is counted.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Raw libbz2 writing `bytes` in pieces of the sizes `calls` lists (their sum
// is the size of `bytes`), or in one call when `calls` is empty.
bool rawWrite(const std::string& path, const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& calls) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  int err = BZ_OK;
  BZFILE* bz = BZ2_bzWriteOpen(&err, f, kBlockSize, kVerbosity, kWorkFactor);
  bool ok = err == BZ_OK;
  char* p = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes.data()));
  if (ok && calls.empty()) BZ2_bzWrite(&err, bz, p, int(bytes.size()));
  for (size_t i = 0; ok && i < calls.size(); ++i) {
    BZ2_bzWrite(&err, bz, p, int(calls[i]));
    p += calls[i];
    ok = err == BZ_OK;
  }
  ok = ok && err == BZ_OK;
  if (bz) BZ2_bzWriteClose(&err, bz, ok ? 0 : 1, nullptr, nullptr);
  ok = ok && err == BZ_OK;
  return std::fclose(f) == 0 && ok;
}

// Raw libbz2 reading the whole stream into `out` (sized to it) in pieces of
// the sizes `calls` lists, or in one call when `calls` is empty; true when the
// stream ends exactly there.
bool rawRead(const std::string& path, std::vector<uint8_t>& out, const std::vector<uint32_t>& calls) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int err = BZ_OK;
  BZFILE* bz = BZ2_bzReadOpen(&err, f, kVerbosity, kSmallMemory, nullptr, 0);
  bool ok = err == BZ_OK;
  char* p = reinterpret_cast<char*>(out.data());
  if (ok && calls.empty()) {
    const int got = BZ2_bzRead(&err, bz, p, int(out.size()));
    ok = (err == BZ_OK || err == BZ_STREAM_END) && size_t(got) == out.size();
  }
  for (size_t i = 0; ok && i < calls.size(); ++i) {
    const int got = BZ2_bzRead(&err, bz, p, int(calls[i]));
    p += calls[i];
    ok = (err == BZ_OK || (err == BZ_STREAM_END && i + 1 == calls.size())) && uint32_t(got) == calls[i];
  }
  if (ok && err == BZ_OK) {  // all asked for arrived: the end marker must follow
    char extra;
    BZ2_bzRead(&err, bz, &extra, 1);
  }
  ok = ok && err == BZ_STREAM_END;
  if (bz) BZ2_bzReadClose(&err, bz);
  std::fclose(f);
  return ok;
}

const std::vector<uint32_t> kOneCall;

void layerWrite(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const double start = threadSeconds();
    if (!writeRecordFile(f.layerPath, *f.scene)) state.SkipWithError("persistent_file could not write");
    state.SetIterationTime(threadSeconds() - start);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}

// Raw libbz2 on the captured bytes, in one call or in the layer's call sizes.
void rawBzip2Write(benchmark::State& state, bool layerCalls) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const double start = threadSeconds();
    if (!rawWrite(f.rawPath, f.stream, layerCalls ? f.writeCalls : kOneCall))
      state.SkipWithError("libbz2 could not write");
    state.SetIterationTime(threadSeconds() - start);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}

void layerRead(benchmark::State& state) {
  Fixture& f = fixture();
  if (!writeRecordFile(f.layerPath, *f.scene)) {
    state.SkipWithError("persistent_file could not write");
    return;
  }
  // The layer's file holds exactly the captured stream.
  std::vector<uint8_t> check(f.stream.size());
  if (!rawRead(f.layerPath, check, kOneCall) || check != f.stream) {
    state.SkipWithError("the layer's file does not hold the captured stream");
    return;
  }
  for (auto _ : state) {
    const double start = threadSeconds();
    std::unique_ptr<persistent> root = readRecordFile(f.layerPath);
    benchmark::DoNotOptimize(root.get());
    state.SetIterationTime(threadSeconds() - start);
    if (!root) state.SkipWithError("persistent_file could not read");
    // Freeing the scene is not reading it: untimed.
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}

void rawBzip2Read(benchmark::State& state, bool layerCalls) {
  Fixture& f = fixture();
  if (!rawWrite(f.rawPath, f.stream, kOneCall)) {
    state.SkipWithError("libbz2 could not write");
    return;
  }
  std::vector<uint8_t> out(f.stream.size());
  for (auto _ : state) {
    const double start = threadSeconds();
    if (!rawRead(f.rawPath, out, layerCalls ? f.readCalls : kOneCall)) state.SkipWithError("libbz2 could not read");
    benchmark::DoNotOptimize(out.data());
    state.SetIterationTime(threadSeconds() - start);
  }
  if (out != f.stream) state.SkipWithError("libbz2 gave back other bytes");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}

// The encodings alone: the same records through the memory store.
void memoryWrite(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const double start = threadSeconds();
    persistent_memory memory;
    writeRecord(*f.scene, memory);
    benchmark::DoNotOptimize(memory.bytes().data());
    state.SetIterationTime(threadSeconds() - start);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}

void memoryRead(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const double start = threadSeconds();
    persistent_memory memory(f.stream);
    std::unique_ptr<persistent> root(readRecord(memory));
    benchmark::DoNotOptimize(root.get());
    state.SetIterationTime(threadSeconds() - start);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}

// Seconds of a benchmark, or NaN when it did not run.
double seconds(const bench::Results& results, const std::string& name) {
  const auto found = results.find(name);
  return found == results.end() ? NAN : found->second;
}

bool registerAll() {
  // The fastest of several repetitions: on a shared machine even CPU time
  // varies by 20% from one pass to the next. Reading is cheaper, so it gets more.
  constexpr int kWriteRepetitions = 5;
  constexpr int kReadRepetitions = 10;
  for (auto* b : {benchmark::RegisterBenchmark("layer/write", layerWrite),
                  benchmark::RegisterBenchmark("raw_bzip2/write", rawBzip2Write, false),
                  benchmark::RegisterBenchmark("raw_bzip2_layer_calls/write", rawBzip2Write, true),
                  benchmark::RegisterBenchmark("memory/write", memoryWrite)})
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(kWriteRepetitions);
  for (auto* b : {benchmark::RegisterBenchmark("layer/read", layerRead),
                  benchmark::RegisterBenchmark("raw_bzip2/read", rawBzip2Read, false),
                  benchmark::RegisterBenchmark("raw_bzip2_layer_calls/read", rawBzip2Read, true),
                  benchmark::RegisterBenchmark("memory/read", memoryRead)})
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(kReadRepetitions);
  return bench::addSummary([](const bench::Results& results) {
    const Fixture& f = fixture();
    const double megabytes = double(f.stream.size()) / 1e6;
    std::printf("\nStream: %.1f MB in %zu store writes (%.1f bytes each) and %zu store reads (%.1f bytes each)\n",
                megabytes, f.writeCalls.size(), double(f.stream.size()) / double(f.writeCalls.size()),
                f.readCalls.size(), double(f.stream.size()) / double(f.readCalls.size()));
    std::error_code missing;
    const auto compressed = std::filesystem::file_size(f.layerPath, missing);
    if (!missing) std::printf("Compressed file: %.1f MB\n", double(compressed) / 1e6);
    std::printf("Thread CPU time, fastest of the repetitions (ms):\n");
    std::printf("%-6s %10s %10s %16s %10s %10s %16s\n", "", "layer", "raw bz2", "raw, layer calls", "encodings",
                "layer/raw", "layer calls/raw");
    for (const char* direction : {"write", "read"}) {
      const std::string d = std::string("/") + direction;
      const double layer = seconds(results, "layer" + d), raw = seconds(results, "raw_bzip2" + d);
      const double rawLayerCalls = seconds(results, "raw_bzip2_layer_calls" + d);
      const double memory = seconds(results, "memory" + d);
      if (std::isnan(layer) || std::isnan(raw)) continue;  // filtered out
      std::printf("%-6s %10.1f %10.1f %16.1f %10.1f %9.3fx %15.3fx\n", direction, layer * 1e3, raw * 1e3,
                  rawLayerCalls * 1e3, memory * 1e3, layer / raw, rawLayerCalls / raw);
    }
    std::printf("Target: layer/raw below 1.10. \"raw, layer calls\" is raw libbz2 called with the sizes the layer\n"
                "uses; \"encodings\" is the same records through the memory store (no bzip2).\n");
  });
}

[[maybe_unused]] const bool registered = registerAll();

}  // namespace
