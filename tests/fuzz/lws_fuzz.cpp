// Fuzz target of the LightWave scene parser: any bytes as the text of a
// scene file. Beyond "no crash, no leak, no undefined behaviour": a parse
// either succeeds or ends with the parser's own failure (a bool), and a
// scene parsed has item lists that agree with its entities.
// KRV_FUZZ_LOG=1 in the environment prints the engine's log.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Log.h"
#include "lightwave/LwsParser.h"
#include "lightwave/LwsScene.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "lws_fuzz: %s\n", what);
  std::abort();
}

// Formats every message, so that a bad format argument shows; prints them
// only when asked to.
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

void checkScene(const LW::Scene& scene) {
  size_t meshes = 0, lights = 0, cameras = 0, bones = 0;
  for (const auto& entity : scene.entities) {
    switch (entity->kind) {
      case LW::Scene::kObject: ++meshes; break;
      case LW::Scene::kLight: ++lights; break;
      case LW::Scene::kCamera: ++cameras; break;
      case LW::Scene::kBone: ++bones; break;
      default: fail("an entity of no kind");
    }
    for (const auto& channel : entity->channels)
      if (!channel || channel->keyCount() < 1) fail("a channel without keys");
  }
  if (meshes != scene.meshes.size() || lights != scene.lights.size() || cameras != scene.cameras.size() ||
      bones != scene.bones.size())
    fail("item lists disagree with the entities");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    const char* print = std::getenv("KRV_FUZZ_LOG");
    krv::setLogger(std::make_unique<FuzzLogger>(print && *print == '1'));
    return true;
  }();
  (void)installed;
  const std::string text(reinterpret_cast<const char*>(data), size);
  LW::Scene scene;
  try {
    LW::SceneParser().parseText(scene, text, "fuzz.lws");
  } catch (bool) {
    return 0;
  }
  checkScene(scene);
  return 0;
}
