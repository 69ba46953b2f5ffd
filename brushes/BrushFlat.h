#pragma once
// An untextured rectangle: centre (channels 0, 1), size (channels 2, 3) in
// screen units, colour and opacity from channels 4 to 7; blended when the
// opacity is below 1. Drawn over everything (depth test off). Does not honour
// the visible flag.

#include "show/Brush.h"

namespace krv {

class BrushFlat : public Brush {
 public:
  void render(float localTime) override;
};

}  // namespace krv
