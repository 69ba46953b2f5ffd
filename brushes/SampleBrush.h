#pragma once
// A picture of the bitmap stock stretched over a rectangle: centre
// (channels 0, 1), size (channels 2, 3) in screen units, tinted by channels 4
// to 7, with a texture offset added to the vertical texture coordinate.
// Blended when the opacity is below 1 or the picture has alpha; depth test
// as the frame has it. Does not honour the visible flag.

#include <string>
#include <utility>

#include "show/Brush.h"

namespace krv {

class SampleBrush : public Brush {
 public:
  explicit SampleBrush(std::string picture = {}) : pictureName(std::move(picture)) {}
  void render(float localTime) override;

  std::string pictureName;     // the bitmap stock key
  float textureOffset = 0.0f;  // added to the vertical texture coordinate; 1 is the picture's height

 private:
  bool missingReported_ = false;  // a missing picture has been logged
};

}  // namespace krv
