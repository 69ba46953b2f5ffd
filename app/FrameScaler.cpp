#include "app/FrameScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/ScaledFrame.h"

namespace krv {

namespace {

constexpr int32_t kOne = 1 << 16;  // fixed-point 1.0 of the weights

}  // namespace

std::vector<FrameScaler::Taps> FrameScaler::taps(int source, int target) {
  std::vector<Taps> result(static_cast<size_t>(target));
  const double ratio = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    Taps& t = result[static_cast<size_t>(i)];
    std::vector<double> weights;
    if (ratio <= 1.0) {
      // Enlarging: the two nearest source samples, linearly.
      const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, source - 1.0);
      const int first = std::min(static_cast<int>(centre), source - 1);
      const double frac = centre - first;
      t.first = first;
      weights = {1.0 - frac};
      if (first + 1 < source) weights.push_back(frac);
    } else {
      // Reducing: every source sample the output pixel covers, by coverage.
      const double begin = i * ratio, end = (i + 1) * ratio;
      t.first = static_cast<int>(begin);
      for (int s = t.first; s < source && s < end; ++s)
        weights.push_back(std::min<double>(s + 1, end) - std::max<double>(s, begin));
    }
    double total = 0.0;
    for (double w : weights) total += w;
    int32_t given = 0;
    for (size_t k = 0; k < weights.size(); ++k) {
      const int32_t w = static_cast<int32_t>(std::lround(weights[k] / total * kOne));
      t.weights.push_back(w);
      given += w;
    }
    // Rounding leftovers go to the largest weight, so a flat colour stays flat.
    auto largest = std::max_element(t.weights.begin(), t.weights.end());
    *largest += kOne - given;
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

void FrameScaler::scale(const std::vector<uint8_t>& source, std::vector<uint8_t>& target) const {
  target.assign(static_cast<size_t>(targetWidth_) * targetHeight_ * 3, 0);
  if (identity_) {
    target = source;
    return;
  }
  // Columns first, into one intermediate row per source row.
  std::vector<int32_t> across(static_cast<size_t>(width_) * sourceHeight_ * 3);
  for (int y = 0; y < sourceHeight_; ++y) {
    const uint8_t* in = &source[static_cast<size_t>(y) * sourceWidth_ * 3];
    int32_t* out = &across[static_cast<size_t>(y) * width_ * 3];
    for (int x = 0; x < width_; ++x) {
      const Taps& t = columns_[static_cast<size_t>(x)];
      int64_t sum[3] = {0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const uint8_t* p = in + static_cast<size_t>(t.first + static_cast<int>(k)) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<int64_t>(p[c]) * t.weights[k];
      }
      for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<int32_t>(sum[c] >> 8);  // 8.8 fixed point
    }
  }
  for (int y = 0; y < height_; ++y) {
    const Taps& t = rows_[static_cast<size_t>(y)];
    uint8_t* out = &target[(static_cast<size_t>(top_ + y) * targetWidth_ + left_) * 3];
    for (int x = 0; x < width_ * 3; ++x) {
      int64_t sum = 0;
      for (size_t k = 0; k < t.weights.size(); ++k)
        sum += static_cast<int64_t>(across[static_cast<size_t>(t.first + static_cast<int>(k)) * width_ * 3 + x]) *
               t.weights[k];
      // 8.8 times 16.16 gives 24 fraction bits; round to the nearest.
      const int64_t value = (sum + (int64_t{1} << 23)) >> 24;
      out[x] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
    }
  }
}

}  // namespace krv
