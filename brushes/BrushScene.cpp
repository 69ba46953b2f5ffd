#include "brushes/BrushScene.h"

#include <cstddef>

#include "brushes/BrushDrawing.h"
#include "brushes/BrushView3D.h"
#include "core/Log.h"
#include "render/FrameState.h"
#include "render/RenderStateCache.h"
#include "scene/Scene.h"
#include "show/SceneStock.h"

namespace krv {
namespace {

// Channel numbers of the scene brush's view.
constexpr int kChannelLeft = 0;        // fraction of the screen width, from the left
constexpr int kChannelTop = 1;         // fraction of the screen height, from the top
constexpr int kChannelViewWidth = 2;   // fraction of the screen width
constexpr int kChannelViewHeight = 3;  // fraction of the screen height

bool hasCamera(const Scene& scene, int32_t index) {
  const auto& cameras = scene.cameras();
  return index >= 0 && static_cast<size_t>(index) < cameras.size() && cameras[static_cast<size_t>(index)];
}

}  // namespace

void BrushScene::render(float localTime) {
  if (!visible) return;
  evaluateChannels(localTime);

  SceneStockEntry* entry = sceneStock().get(sceneName);
  if (entry && !entry->scene()) entry->waitLoaded(kLoadWaitMs);
  Scene* scene = entry ? entry->scene() : nullptr;
  if (!scene) {
    // Missing from the stock, still loading after the wait, or failed to load.
    reportOnce(reportedScene_, "the scene brush has no scene to draw", sceneName);
    return;
  }
  if (!hasCamera(*scene, cameraIndex)) {
    if (!reportedCamera_) {
      log("Error !! the scene %s has no camera %d (%zu cameras): its brush draws nothing", sceneName.c_str(),
          cameraIndex, scene->cameras().size());
      reportedCamera_ = true;
    }
    return;
  }

  const ViewRect view = viewFromTopLeft(value[kChannelLeft], value[kChannelTop], value[kChannelViewWidth],
                                        value[kChannelViewHeight]);
  if (!view.hasArea()) return;
  setViewport(view);

  RenderStateCache& cache = *renderStateCache;
  const bool stencilled = stencilFunc != GL_ALWAYS;
  if (stencilled) {
    cache.setStencilTest(true);
    cache.setStencilFunc(stencilFunc, stencilRef, stencilMask);
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  }

  clearView(clearColour ? &scene->colourB : nullptr);
  setFrameCullingAndDepthTest();

  scene->setCamera(cameraIndex);
  scene->animate(localTime);
  scene->render();

  if (stencilled) cache.setStencilTest(false);
  setFullViewport();
  // The scene's materials leave what they change as the cache knows it.
  setFrameState();
  endTexturing();
}

}  // namespace krv
