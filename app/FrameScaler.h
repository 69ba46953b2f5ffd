#pragma once
// Scales the show's RGB frames to another output size, aspect kept, centred
// on black bars; bilinear when enlarging, averaging the covered source
// pixels when reducing.

#include <cstdint>
#include <vector>

namespace krv {

class FrameScaler {
 public:
  FrameScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

  // `source` is sourceWidth x sourceHeight RGB, rows from the top; the result
  // targetWidth x targetHeight RGB.
  void scale(const std::vector<uint8_t>& source, std::vector<uint8_t>& target) const;
  bool identity() const { return identity_; }

 private:
  // For one output coordinate: the first source sample, how many, and
  // their weights (fixed point, summing to 1 << 16).
  struct Taps {
    int first = 0;
    std::vector<int32_t> weights;
  };
  static std::vector<Taps> taps(int source, int target);

  int sourceWidth_, sourceHeight_, targetWidth_, targetHeight_;
  int left_, top_, width_, height_;  // the picture inside the target, pixels
  std::vector<Taps> columns_, rows_;
  bool identity_;
};

}  // namespace krv
