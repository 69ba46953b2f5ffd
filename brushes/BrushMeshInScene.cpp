#include "brushes/BrushMeshInScene.h"

#include "brushes/BrushDrawing.h"
#include "brushes/BrushView3D.h"
#include "render/Camera.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/MeshPrimitive.h"
#include "scene/Scene.h"
#include "show/MeshStock.h"
#include "show/SceneStock.h"

namespace krv {

void BrushMeshInScene::render(float /*localTime*/) {
  SceneStockEntry* entry = sceneStock().get(sceneName);
  if (!entry) {
    reportOnce(reportedScene_, "the mesh-in-scene brush has no scene", sceneName);
    return;
  }
  // Still loading in the background: the scene brush before waits for it,
  // this one skips the frame.
  Scene* scene = entry->scene();
  const Camera* camera = scene ? scene->currentCameraObject() : nullptr;
  if (!camera) return;
  MeshPrimitive* mesh = meshStock().get(meshName);
  if (!mesh) {
    reportOnce(reportedMesh_, "the mesh-in-scene brush has no mesh", meshName);
    return;
  }

  loadCameraMatrices(*camera);
  setFrameCullingAndDepthTest();

  drawPieces(*mesh, materials, *camera);

  setFrameState();
  endTexturing();
}

}  // namespace krv
