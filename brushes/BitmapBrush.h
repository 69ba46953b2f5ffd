#pragma once
// A picture of the bitmap stock at its own pixel size, placed by an anchor
// point (channels 0 and 1) and one of three alignments on each axis, tinted
// by channels 4 to 7. Honours the visible flag.

#include <cstdint>
#include <string>
#include <utility>

#include "show/Brush.h"

namespace krv {

class BitmapBrush : public Brush {
 public:
  // Horizontal alignments: which edge (or the centre) sits on the anchor.
  static constexpr int32_t kAlignLeft = 0;
  static constexpr int32_t kAlignCentre = 1;
  static constexpr int32_t kAlignRight = 2;
  // Vertical alignments.
  static constexpr int32_t kAlignTop = 0;
  static constexpr int32_t kAlignMiddle = 1;
  static constexpr int32_t kAlignBottom = 2;

  explicit BitmapBrush(std::string picture = {}) : pictureName(std::move(picture)) {}
  void render(float localTime) override;

  std::string pictureName;                   // the bitmap stock key
  int32_t horizontalAlignment = kAlignLeft;  // kAlignLeft, kAlignCentre or kAlignRight
  int32_t verticalAlignment = kAlignBottom;  // kAlignTop, kAlignMiddle or kAlignBottom

 private:
  bool missingReported_ = false;  // a missing picture has been logged
};

}  // namespace krv
