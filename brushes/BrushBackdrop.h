#pragma once
// A picture of the bitmap stock over the whole screen at one texel per
// pixel, its top-left corner at the screen's top-left corner, behind
// everything: it ignores and keeps the depth buffer. The picture is the
// stock's padded backdrop form; the texture coordinates come from its padded
// size, so only its first render-width columns and render-height rows show.
// Tinted by channels 4 to 6. Honours the visible flag.
//
// With the destination-alpha flag the picture shows only where the frame's
// alpha is 1 (and blends where it is between), and the frame's alpha is kept.

#include <string>
#include <utility>

#include "show/Brush.h"

namespace krv {

class BrushBackdrop : public Brush {
 public:
  explicit BrushBackdrop(std::string picture = {}, bool withDestinationAlpha = false)
      : pictureName(std::move(picture)), destinationAlpha(withDestinationAlpha) {}
  void render(float localTime) override;

  std::string pictureName;        // the bitmap stock key
  bool destinationAlpha = false;  // blend by the frame's alpha, keep it

 private:
  bool missingReported_ = false;  // a missing picture has been logged
};

}  // namespace krv
