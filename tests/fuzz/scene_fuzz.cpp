// Fuzz target of the scene files: any bytes as the root record of a scene
// file, read from memory the way a scene is loaded (the root must be a
// Scene and the file ends with it), with every stored class of the engine:
// the scene, its nodes, keyframe handlers and their envelopes, rotation
// controllers, materials, textures (their pictures decoded and uploaded to
// a stub GL) and meshes.
//
// Beyond "no crash, no leak, no undefined behaviour":
// - a scene read must prepare, animate and draw;
// - no texture name may outlive the objects read, whether the read failed
//   or not;
// - whatever reads successfully must be writable, must read back with the
//   same resources and the same node tree, and writing it again must give a
//   record of the same size.
//
// Each input runs on one of two stub drivers (a current one and an OpenGL
// 1.1 one), chosen by a hash of its bytes, so that a crash replays alike.
// KRV_FUZZ_LOG=1 in the environment prints the engine's log.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Log.h"
#include "persistence/persistent_memory.h"
#include "render/Image.h"
#include "render/Primitive.h"
#include "render/RenderStateCache.h"
#include "render/TextureImage.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/Surface.h"
#include "tests/fuzz/StubGL.h"

namespace {

// Scene times the scene is animated and drawn at: the start, inside and
// past the keys of ordinary animations, before the start, and far out where
// the end behaviours repeat many cycles.
constexpr float kTimes[] = {0.0f, 0.4f, 1.0f, 2.5f, -1.5f, 12345.6f};  // seconds

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "scene_fuzz: %s\n", what);
  std::abort();
}

// Formats every message as the show's own sink would, so that a bad format
// argument shows; prints them only when asked to.
class FuzzLogger : public krv::Logger {
 public:
  explicit FuzzLogger(bool print) : print_(print) {}
  void log(const char* format, va_list args) override {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    if (print_) std::fputs(line, stderr);
  }

 private:
  bool print_;
};

stub_gl::Driver driverFor(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return (hash & 1) ? stub_gl::Driver::kOld : stub_gl::Driver::kCurrent;
}

// The scene in `bytes`, or null when a scene loader would refuse them.
std::unique_ptr<Scene> loadScene(const uint8_t* data, size_t size) {
  persistent_memory store(data, size);
  std::unique_ptr<persistent> root;
  try {
    root.reset(readRecord(store));
  } catch (persistent::exception) {
    return nullptr;
  }
  if (store.remaining() != 0) return nullptr;
  if (!dynamic_cast<Scene*>(root.get())) return nullptr;
  return std::unique_ptr<Scene>(static_cast<Scene*>(root.release()));
}

void play(Scene& scene) {
  scene.prepare();
  int32_t camera = 0;
  for (float time : kTimes) {
    scene.animate(time);
    if (scene.cameras().empty()) continue;
    scene.setCamera(camera++ % int32_t(scene.cameras().size()));
    scene.render();
  }
}

// Resources and the node tree by class, depth first, for comparing a scene
// with its copy read back.
std::string describe(const Scene& scene) {
  std::string out;
  auto add = [&out](const persistent* object) {
    out += object ? typeid(*object).name() : "null";
    out += ' ';
  };
  for (const Surface* material : scene.materials()) add(material);
  out += "| ";
  for (const TextureImage* texture : scene.textures()) add(texture);
  out += "| ";
  for (const Primitive* primitive : scene.primitives()) add(primitive);
  out += "| ";
  std::vector<const SceneNode*> pending;
  if (scene.root()) pending.push_back(scene.root());
  while (!pending.empty()) {
    const SceneNode* node = pending.back();
    pending.pop_back();
    add(node);
    // With both links marked, the preorder gives the tree back exactly.
    out += node->firstChild() ? "child " : "leaf ";
    out += node->nextSibling() ? "sibling " : "last ";
    if (node->nextSibling()) pending.push_back(node->nextSibling());
    if (node->firstChild()) pending.push_back(node->firstChild());
  }
  return out;
}

// A picture that came embedded in the file keeps the name it was stored
// under as its path, and gives its pixels up after the upload as if it could
// be read again from that file. It cannot: the writer would look for a
// file of that name in the current directory. Such pictures are left out of
// the copy (written as absent).
void forgetEmbeddedPictures(Scene& scene) {
  for (TextureImage* texture : scene.textures()) {
    for (Image* picture : {static_cast<Image*>(texture->image32.get()), static_cast<Image*>(texture->image24.get()),
                           static_cast<Image*>(texture->image8.get())}) {
      if (picture) picture->path.clear();
    }
  }
}

std::vector<uint8_t> saveScene(const Scene& scene) {
  persistent_memory out;
  try {
    writeRecord(scene, out);
  } catch (persistent::exception) {
    fail("a scene read cannot be written");
  }
  if (out.writeFailed()) fail("writing a scene read fails");
  return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* print = std::getenv("KRV_FUZZ_LOG");
  krv::setLogger(std::make_unique<FuzzLogger>(print && *print && *print != '0'));
  registerPersistentClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stub_gl::install(driverFor(data, size));
  resetRenderStateCache();

  std::unique_ptr<Scene> scene = loadScene(data, size);
  if (!scene) {
    if (stub_gl::liveTextureNames() != 0) fail("a refused file left texture names behind");
    return 0;
  }
  play(*scene);
  forgetEmbeddedPictures(*scene);
  const std::string shape = describe(*scene);
  const std::vector<uint8_t> first = saveScene(*scene);
  scene.reset();
  if (stub_gl::liveTextureNames() != 0) fail("deleting a scene left texture names behind");

  std::unique_ptr<Scene> copy = loadScene(first.data(), first.size());
  if (!copy) fail("a scene written cannot be read back");
  if (describe(*copy) != shape) fail("a scene read back differs in its resources or its node tree");
  const std::vector<uint8_t> second = saveScene(*copy);
  // Quantised columns may move by a step when written again; sizes may not.
  if (second.size() != first.size()) fail("writing a scene again changes the record's size");
  copy.reset();
  if (stub_gl::liveTextureNames() != 0) fail("deleting a scene read back left texture names behind");
  return 0;
}
