#pragma once
// A picture's shape written into the stencil buffer for later brushes to
// clip against: stencil 1 wherever the picture's alpha (times channel 7) is
// above 0, the colour buffer untouched. The picture is at its own pixel size
// with its bottom-left corner at (channel 0, channel 1). Depth test and
// depth writes stay as the frame has them. Does not honour the visible flag.

#include <string>
#include <utility>

#include "show/Brush.h"

namespace krv {

class BrushAlphaToStencil : public Brush {
 public:
  explicit BrushAlphaToStencil(std::string picture = {}) : pictureName(std::move(picture)) {}
  void render(float localTime) override;

  std::string pictureName;  // the bitmap stock key

 private:
  bool missingReported_ = false;  // a missing picture has been logged
};

}  // namespace krv
