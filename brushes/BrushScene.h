#pragma once
// A whole animated scene of the scene stock, drawn through one of its cameras
// into a rectangle of the screen: left edge, top edge, width and height
// (channels 0 to 3) as fractions of the screen measured from its top-left
// corner. The view is first filled with the scene's background colour (or,
// without colour clearing, only reset in depth), optionally under a stencil
// test. A scene still loading in the background is waited for, at most 10 s
// per frame; a frame without the scene draws nothing. Honours the visible
// flag.

#include <cstdint>
#include <string>
#include <utility>

#include "render/GL.h"
#include "show/Brush.h"

namespace krv {

class BrushScene : public Brush {
 public:
  // How long a frame waits for a scene loading in the background.
  static constexpr uint32_t kLoadWaitMs = 10000;

  explicit BrushScene(std::string scene = {}) : sceneName(std::move(scene)) {}
  ~BrushScene() override = default;
  void render(float localTime) override;

  std::string sceneName;            // the scene stock key
  int32_t cameraIndex = 0;          // index into the scene's cameras
  bool clearColour = true;          // false: the view is cleared in depth only
  GLenum stencilFunc = GL_ALWAYS;   // GL_ALWAYS: no stencil test
  int32_t stencilRef = 0;
  uint32_t stencilMask = 0xFFFFFFFFu;

 private:
  // Whether a missing scene or camera has been logged: told once, not every
  // frame.
  bool reportedScene_ = false;
  bool reportedCamera_ = false;
};

}  // namespace krv
