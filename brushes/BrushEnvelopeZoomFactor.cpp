#include "brushes/BrushEnvelopeZoomFactor.h"

#include <cmath>

#include "render/Camera.h"
#include "scene/Scene.h"
#include "show/SceneStock.h"

namespace krv {

void BrushEnvelopeZoomFactor::setZoomFactor(Camera& target, float zoom) {
  const float halfHeight = target.nearDist() / zoom;
  // Keeps the aspect of the near rectangle; a degenerate one becomes square.
  const float aspect = target.halfHeight() > 0.0f ? target.halfWidth() / target.halfHeight() : 1.0f;
  target.setHalfHeight(halfHeight);
  target.setHalfWidth(halfHeight * aspect);
}

void BrushEnvelopeZoomFactor::render(float localTime) {
  SceneStockEntry* entry = sceneStock().get(scene);
  Scene* loaded = entry ? entry->scene() : nullptr;
  if (!loaded) return;  // missing or still loading: skip the frame
  const auto& cameras = loaded->cameras();
  if (camera < 0 || static_cast<size_t>(camera) >= cameras.size() || !cameras[camera]) return;
  const float factor = zoom.evaluate(localTime);
  // A zoom of zero or less has no field of view.
  if (!(factor > 0.0f) || !std::isfinite(factor)) return;
  setZoomFactor(*cameras[camera], factor);
}

}  // namespace krv
