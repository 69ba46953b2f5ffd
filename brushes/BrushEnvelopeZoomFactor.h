#pragma once
// Draws nothing: every frame it sets its envelope's value at the local time
// as the zoom factor of one camera of a scene from the scene stock. A zoom
// factor z gives the camera a half field of view of atan(1 / z) vertically:
// the near and far distances stay, the near rectangle is resized keeping its
// aspect. Frames in which the scene is missing or still loading, the camera
// index names no camera, or the zoom is not positive change nothing.
// Touches no OpenGL state.

#include <cstdint>
#include <string>
#include <utility>

#include "scene/Envelope.h"
#include "show/Brush.h"

class Camera;

namespace krv {

class BrushEnvelopeZoomFactor : public Brush {
 public:
  BrushEnvelopeZoomFactor() = default;
  BrushEnvelopeZoomFactor(std::string sceneName, int32_t cameraIndex) : scene(std::move(sceneName)), camera(cameraIndex) {}
  void render(float localTime) override;
  void settle(float endTime) override { render(endTime); }

  // Sets `zoom` (positive) as the zoom factor of `target`.
  static void setZoomFactor(Camera& target, float zoom);

  std::string scene;       // the scene stock key
  int32_t camera = 0;      // index into the scene's cameras
  Envelope zoom{0.0f};     // the zoom factor over local time; 0 without keys
};

}  // namespace krv
