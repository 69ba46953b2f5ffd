#pragma once
// A picture of the bitmap stock that darkens the frame: the frame is
// multiplied by the inverse of the picture's colour (tinted by channels 4 to
// 6), so white gives black and black leaves the frame as it is. Placed like
// the backdrop: whole screen, one texel per pixel, top-left at top-left.
// Ignores the depth buffer; does not honour the visible flag.

#include <string>
#include <utility>

#include "show/Brush.h"

namespace krv {

class BrushFrontdrop : public Brush {
 public:
  explicit BrushFrontdrop(std::string picture = {}) : pictureName(std::move(picture)) {}
  void render(float localTime) override;

  std::string pictureName;  // the bitmap stock key

 private:
  bool missingReported_ = false;  // a missing picture has been logged
};

}  // namespace krv
