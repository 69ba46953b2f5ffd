// Drawing a scene: the pending camera, the render traversal, fog, the
// buckets and the lens flares.
#include "core/Log.h"
#include "render/Camera.h"
#include "render/GL.h"
#include "render/LensFlare.h"
#include "render/LightParams.h"
#include "render/RenderStateCache.h"
#include "scene/RenderVisitor.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"

void Scene::render() {
  if (pendingCamera_ != kNoCamera) {
    currentCamera_ = pendingCamera_;
    pendingCamera_ = kNoCamera;
  }
  if (!root_ || currentCamera_ == kNoCamera) return;
  const Camera* camera = currentCameraObject();
  if (!camera) {
    // An index past the camera list, or a camera node that has gone.
    krv::log("Scene: camera %d does not exist (%zu cameras)", currentCamera_, cameras_.size());
    return;
  }

  RenderVisitor visitor(*camera, this, materials_.size());
  krv::accept(root_, visitor);

  // Fog is not a state the render state cache keeps; it is set here and
  // switched off again below, and the materials switch it per entry.
  if (fogEnabled) {
    glFogi(GL_FOG_MODE, GL_LINEAR);
    if (has_NV_fog_distance) glFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_RADIAL_NV);
    glFogf(GL_FOG_START, fogStart);
    glFogf(GL_FOG_END, fogEnd);
    glFogfv(GL_FOG_COLOR, fogColour.data());
    glEnable(GL_FOG);
  }

  visitor.buckets.draw(*camera);

  renderStateCache->setCullFace(true);
  renderStateCache->setCullFaceMode(GL_BACK);
  if (fogEnabled) glDisable(GL_FOG);

  for (const LightParams* light : lights_)
    if (light && light->hasFlare) drawLensFlare(*camera, *light);
}
