// Frame cost of the scene brush, headless at 800x600: the LightWave fixture
// scene, converted into a scene graph, stored as a scene file and read back
// through the scene stock as the show reads its scenes, drawn by a scene
// brush every frame (frame reset, view clear, animate, cull, draw, swap,
// glFinish). Beside it, in the same run, a reference frame that the driver
// really executes: a clear, one full-screen quad, swap and glFinish (a clear
// with no draw after it is merged away and a pbuffer swap is free, so a bare
// clear-and-swap would measure nothing).
//
//   scene_brush_bench [seconds per case]

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFrames.h"
#include "brushes/BrushScene.h"
#include "lightwave/LwsConvert.h"
#include "platform/Headless.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/KV_3Ddevice.h"
#include "render/RenderStateCache.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "show/SceneStock.h"
#include "tests/support/HeadlessDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800;   // pixels
constexpr int kHeight = 600;  // pixels
constexpr int kWarmUpFrames = 5;
constexpr double kDefaultSeconds = 3.0;  // per case
constexpr double kPercent = 100.0;
// Animation time advances by one 60 Hz frame per frame drawn, whatever the
// real frame time, and wraps round the fixture's two-second animation: every
// run draws the same frames.
constexpr float kFrameStep = 1.0f / 60.0f;  // seconds
constexpr float kAnimationLength = 2.0f;    // seconds

const std::string kFolder = std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models/LWS";
const std::string kScene = kFolder + "/move_x_oldformat_6.lws";

// Runs `frame` (given the animation time) for about `seconds` after a few
// warm-up frames; every frame ends with a swap and glFinish.
benchframes::FrameTiming repeat(double seconds, const std::function<void(float)>& frame) {
  return benchframes::timeFrames(seconds, kWarmUpFrames, [&frame](long n) {
    frame(float(n % long(kAnimationLength / kFrameStep)) * kFrameStep);
    renderDevice->swapBuffers();
    glFinish();
  });
}

// Share of the picture whose colour differs from the scene's background.
double coveredShare(const Vector4& background) {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const int back[3] = {int(background.x * 255.0f + 0.5f), int(background.y * 255.0f + 0.5f),
                       int(background.z * 255.0f + 0.5f)};
  size_t covered = 0;
  for (size_t p = 0; p < pixels.size(); p += 4) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(pixels[p + size_t(c)]) - back[c]) > 2) {
        ++covered;
        break;
      }
    }
  }
  return double(covered) / (double(kWidth) * kHeight);
}

// The fixture converted and stored as a scene file; empty when it cannot be.
std::string storedFixture() {
  if (!fs::exists(kScene)) {
    std::fprintf(stderr, "skipped: the LightWave fixture scene %s is absent\n", kScene.c_str());
    return {};
  }
  std::unique_ptr<Scene> converted;
  try {
    converted = LW::loadScene(kScene, 0, std::vector<std::string>{kFolder});
  } catch (bool) {
    converted.reset();
  }
  if (!converted) {
    std::fprintf(stderr, "skipped: the LightWave fixture scene %s does not convert\n", kScene.c_str());
    return {};
  }
  const std::string path = (fs::temp_directory_path() / ("krv_scene_brush_bench_" + std::to_string(getpid()) + ".krv")).string();
  std::string error;
  if (!saveSceneFile(*converted, path, &error)) {
    std::fprintf(stderr, "the converted scene cannot be stored in %s: %s\n", path.c_str(), error.c_str());
    return {};
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  const std::string error = openHeadlessDevice(kWidth, kHeight, surface, device);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  renderDevice = device.get();
  registerPersistentClasses();
  // The frame state the frame loop gives every brush (a new context does not
  // cull until told, though the cache believes it does).
  glEnable(GL_CULL_FACE);
  glViewport(0, 0, kWidth, kHeight);
  krv::resetFrameState();

  const std::string path = storedFixture();
  if (path.empty()) {
    renderDevice = nullptr;
    closeHeadlessDevice(surface, device);
    return 0;
  }
  krv::SceneStockEntry* entry = krv::sceneStock().load(path, false);
  Scene* scene = entry ? entry->scene() : nullptr;
  if (!scene || scene->cameras().empty()) {
    std::fprintf(stderr, "the stored fixture scene %s does not load, or has no camera\n", path.c_str());
    krv::sceneStock().clear();
    std::remove(path.c_str());
    renderDevice = nullptr;
    closeHeadlessDevice(surface, device);
    return 1;
  }

  // The reference: a clear and one full-screen flat quad.
  const benchframes::FrameTiming reference = repeat(seconds, [](float) {
    krv::resetFrameState();
    benchframes::drawFullScreenQuad();
  });

  // The scene brush over the whole screen, then over the top-right quarter.
  struct Case {
    const char* name;
    float channels[4];
    benchframes::FrameTiming measure;
  };
  Case cases[] = {{"scene brush, whole screen", {0, 0, 1, 1}, {}},
                  {"scene brush, top-right quarter", {0.5f, 0, 0.5f, 0.5f}, {}}};
  uint32_t cacheCalls = 0;
  double covered = 0.0;
  for (Case& c : cases) {
    krv::BrushScene brush(path);
    for (int i = 0; i < 4; ++i) brush.channels[i].addKey(0.0f, c.channels[i]);
    c.measure = repeat(seconds, [&](float time) {
      krv::resetFrameState();
      brush.render(time);
    });
    if (&c == &cases[0]) {
      // One more frame at time 0 for the figures of what is drawn.
      krv::resetFrameState();
      renderStateCache->resetGLCallCount();
      brush.render(0.0f);
      cacheCalls = renderStateCache->glCallCount();
      covered = coveredShare(scene->colourB);
    }
  }

  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("scene: %s, %zu primitives, %zu materials, %zu cameras; at 0 s %.0f%% of pixels covered, "
              "%u GL calls through the state cache\n",
              kScene.c_str(), scene->primitives().size(), scene->materials().size(), scene->cameras().size(),
              kPercent * covered, cacheCalls);
  std::printf("\n%-44s %10s %12s %12s\n", "case (800x600, headless, swap + glFinish)", "frames/s", "us/frame",
              "vs reference");
  std::printf("%-44s %10.1f %12.0f %11.2fx\n", "reference: clear + one full-screen quad", reference.framesPerSecond(),
              reference.microsecondsPerFrame(), 1.0);
  for (const Case& c : cases) {
    std::printf("%-44s %10.1f %12.0f %11.2fx\n", c.name, c.measure.framesPerSecond(),
                c.measure.microsecondsPerFrame(), c.measure.framesPerSecond() / reference.framesPerSecond());
  }

  krv::sceneStock().clear();
  std::remove(path.c_str());
  renderDevice = nullptr;
  closeHeadlessDevice(surface, device);
  return 0;
}
