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
  // targetWidth x targetHeight RGB. Keeps its working rows between calls, so
  // one scaler serves one caller at a time.
  void scale(const std::vector<uint8_t>& source, std::vector<uint8_t>& target);
  bool identity() const { return identity_; }

 private:
  // The source samples of every output coordinate along one axis: output i
  // takes counts[i] samples from firsts[i] on, with the weights that start at
  // offsets[i] (fixed point, summing to 1 << 16).
  struct Taps {
    std::vector<int> firsts, counts, offsets;
    std::vector<uint32_t> weights;
  };
  static Taps taps(int source, int target);

  int sourceWidth_, sourceHeight_, targetWidth_, targetHeight_;
  int left_, top_, width_, height_;  // the picture inside the target, pixels
  Taps columns_, rows_;
  bool identity_;
  std::vector<uint16_t> across_;  // the source rows scaled across, 8.8 fixed point
  std::vector<uint32_t> sums_;    // one output row before rounding
};

}  // namespace krv
