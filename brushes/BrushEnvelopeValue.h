#pragma once
// Draws nothing: every frame it stores its envelope's value at the local
// time into a float owned elsewhere (a parameter another brush reads).
// Touches no OpenGL state.

#include "scene/Envelope.h"
#include "show/Brush.h"

namespace krv {

class BrushEnvelopeValue : public Brush {
 public:
  explicit BrushEnvelopeValue(float* valueTarget = nullptr) : target(valueTarget) {}
  void render(float localTime) override;
  void settle(float endTime) override { render(endTime); }

  Envelope envelope{0.0f};  // the value over local time; 0 without keys
  float* target = nullptr;  // not owned; nothing is stored while null
};

}  // namespace krv
