#include "app/FrameScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/ScaledFrame.h"

namespace krv {

namespace {

constexpr int32_t kOne = 1 << 16;  // fixed-point 1.0 of the weights

}  // namespace

FrameScaler::Taps FrameScaler::taps(int source, int target) {
  Taps result;
  const double ratio = static_cast<double>(source) / target;
  std::vector<double> weights;
  for (int i = 0; i < target; ++i) {
    int first = 0;
    weights.clear();
    if (ratio <= 1.0) {
      // Enlarging: the two nearest source samples, linearly.
      const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, source - 1.0);
      first = std::min(static_cast<int>(centre), source - 1);
      const double frac = centre - first;
      weights.push_back(1.0 - frac);
      if (first + 1 < source) weights.push_back(frac);
    } else {
      // Reducing: every source sample the output pixel covers, by coverage.
      const double begin = i * ratio, end = (i + 1) * ratio;
      first = static_cast<int>(begin);
      for (int s = first; s < source && s < end; ++s)
        weights.push_back(std::min<double>(s + 1, end) - std::max<double>(s, begin));
    }
    double total = 0.0;
    for (double w : weights) total += w;
    const size_t offset = result.weights.size();
    int64_t given = 0;
    for (double w : weights) {
      const auto fixed = static_cast<uint32_t>(std::lround(w / total * kOne));
      result.weights.push_back(fixed);
      given += fixed;
    }
    // Rounding leftovers go to the largest weight, so a flat colour stays flat.
    auto largest = std::max_element(result.weights.begin() + static_cast<std::ptrdiff_t>(offset), result.weights.end());
    *largest = static_cast<uint32_t>(static_cast<int64_t>(*largest) + kOne - given);
    result.firsts.push_back(first);
    result.counts.push_back(static_cast<int>(weights.size()));
    result.offsets.push_back(static_cast<int>(offset));
  }
  return result;
}

FrameScaler::FrameScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), targetWidth_(targetWidth), targetHeight_(targetHeight) {
  const platform::ScaledRect fit = platform::fitFrame(sourceWidth, sourceHeight, targetWidth, targetHeight);
  left_ = fit.x;
  width_ = fit.width;
  height_ = fit.height;
  top_ = targetHeight - fit.y - fit.height;
  identity_ = sourceWidth == targetWidth && sourceHeight == targetHeight;
  if (!identity_) {
    columns_ = taps(sourceWidth, width_);
    rows_ = taps(sourceHeight, height_);
  }
}

void FrameScaler::scale(const std::vector<uint8_t>& source, std::vector<uint8_t>& target) {
  if (identity_) {
    target = source;
    return;
  }
  target.assign(static_cast<size_t>(targetWidth_) * targetHeight_ * 3, 0);
  const size_t rowValues = static_cast<size_t>(width_) * 3;

  // Columns first, into one row of 8.8 fixed-point values per source row: a
  // byte times weights summing to 1 << 16 stays under 1 << 24.
  across_.resize(rowValues * static_cast<size_t>(sourceHeight_));
  for (int y = 0; y < sourceHeight_; ++y) {
    const uint8_t* in = &source[static_cast<size_t>(y) * sourceWidth_ * 3];
    uint16_t* out = &across_[static_cast<size_t>(y) * rowValues];
    for (int x = 0; x < width_; ++x) {
      const uint8_t* p = in + static_cast<size_t>(columns_.firsts[static_cast<size_t>(x)]) * 3;
      const uint32_t* w = &columns_.weights[static_cast<size_t>(columns_.offsets[static_cast<size_t>(x)])];
      uint32_t r = 0, g = 0, b = 0;
      for (int k = columns_.counts[static_cast<size_t>(x)]; k > 0; --k, p += 3, ++w) {
        r += p[0] * *w;
        g += p[1] * *w;
        b += p[2] * *w;
      }
      out[x * 3] = static_cast<uint16_t>(r >> 8);
      out[x * 3 + 1] = static_cast<uint16_t>(g >> 8);
      out[x * 3 + 2] = static_cast<uint16_t>(b >> 8);
    }
  }

  // Then down the rows, a whole row per tap. 8.8 values (at most 65280) times
  // weights summing to 1 << 16, plus the rounding half, stay under 1 << 32.
  sums_.resize(rowValues);
  for (int y = 0; y < height_; ++y) {
    const size_t row = static_cast<size_t>(y);
    const uint32_t* w = &rows_.weights[static_cast<size_t>(rows_.offsets[row])];
    std::fill(sums_.begin(), sums_.end(), uint32_t{1} << 23);
    for (int k = 0; k < rows_.counts[row]; ++k) {
      const uint16_t* in = &across_[static_cast<size_t>(rows_.firsts[row] + k) * rowValues];
      const uint32_t weight = w[k];
      uint32_t* sum = sums_.data();
      for (size_t x = 0; x < rowValues; ++x) sum[x] += in[x] * weight;
    }
    uint8_t* out = &target[(static_cast<size_t>(top_ + y) * targetWidth_ + left_) * 3];
    // 8.8 times 16.16 gives 24 fraction bits; the half added above rounds.
    for (size_t x = 0; x < rowValues; ++x) out[x] = static_cast<uint8_t>(std::min<uint32_t>(sums_[x] >> 24, 255));
  }
}

}  // namespace krv
