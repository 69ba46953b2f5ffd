/*
 * Turns an 8-bit height field into a normal map and reduces such maps one mipmap level at a time.
 * normalMapFromHeights makes level 0 from forward height differences. nextNormalMapLevel takes any
 * level and makes the next, so a chain is built by feeding each result back with its halved size.
 * Both write four bytes per texel through texelIndex and wrap at the edges.
 */
#include "render/NormalMap.h"

#include <cmath>

#include "core/Errors.h"

namespace {

constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;
constexpr int kAlpha = 3;

// Byte offset of texel (x, y) in a row-major image with four bytes per texel; size_t arithmetic
// keeps large images from overflowing int32_t.
size_t texelIndex(int32_t x, int32_t y, int32_t width) {
  return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
}

// Truncation towards zero of a value known to lie in [0, 255].
uint8_t toByte(float value) { return static_cast<uint8_t>(static_cast<int>(value)); }

}  // namespace

std::vector<uint8_t> normalMapFromHeights(const uint8_t* heights, int32_t width, int32_t height,
                                          float scale) {
  KRV_ASSERT(heights && width > 0 && height > 0);
  std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  auto at = [&](int32_t x, int32_t y) {
    return heights[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] /
           255.0f;
  };
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Forward differences with wrap, so the last column compares with the first. A flat area
      // gives dx = dy = 0 and e = 1, hence blue 255, green 128, red 128.
      const float h = at(x, y);
      const float dx = scale * (h - at((x + 1) % width, y));
      const float dy = scale * (h - at(x, (y + 1) % height));
      // e normalises (dx, dy, 1), so e * dx and e * dy lie in [-1, 1] and every channel value lies
      // in [1, 255], as toByte requires.
      const float e = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
      uint8_t* texel = &texels[texelIndex(x, y, width)];
      texel[kBlue] = toByte(127.0f * e + 128.0f);
      texel[kGreen] = toByte(128.0f - 127.0f * e * dx);
      texel[kRed] = toByte(128.0f + 127.0f * e * dy);
      texel[kAlpha] = 255;
    }
  }
  return texels;
}

std::vector<uint8_t> nextNormalMapLevel(const uint8_t* level, int32_t width, int32_t height) {
  KRV_ASSERT(level && width > 0 && height > 0);
  const int32_t nextWidth = width / 2 > 1 ? width / 2 : 1;
  const int32_t nextHeight = height / 2 > 1 ? height / 2 : 1;
  std::vector<uint8_t> texels(static_cast<size_t>(nextWidth) * static_cast<size_t>(nextHeight) * 4);
  for (int32_t j = 0; j < nextHeight; ++j) {
    for (int32_t i = 0; i < nextWidth; ++i) {
      // The modulo keeps the 2x2 block inside odd or one-texel-wide levels; with width 1, column 0
      // is read twice.
      const int32_t x0 = (2 * i) % width, x1 = (2 * i + 1) % width;
      const int32_t y0 = (2 * j) % height, y1 = (2 * j + 1) % height;
      const uint8_t* block[4] = {&level[texelIndex(x0, y0, width)], &level[texelIndex(x1, y0, width)],
                                 &level[texelIndex(x0, y1, width)], &level[texelIndex(x1, y1, width)]};
      float sum[3] = {0.0f, 0.0f, 0.0f};
      for (const uint8_t* texel : block) {
        // Each decoded normal counts in proportion to its alpha, so texels already shortened by
        // earlier reductions weigh less.
        const float weight = texel[kAlpha] / 255.0f;
        for (int c = 0; c < 3; ++c) sum[c] += (texel[c] / 127.0f - 1.0f) * weight;
      }
      const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
      uint8_t* out = &texels[texelIndex(i, j, nextWidth)];
      // A zero sum, from opposite normals cancelling or all alphas being 0, stores the straight-up
      // normal instead.
      if (length > 0.0f) {
        for (int c = 0; c < 3; ++c) out[c] = toByte(127.0f * (sum[c] / length) + 128.0f);
      } else {
        out[kBlue] = 255;
        out[kGreen] = 128;
        out[kRed] = 128;
      }
      // Four aligned unit normals of alpha 255 sum to length 4, giving alpha 255. Two pairs at
      // right angles sum to about 2.83, giving about 180.
      const float kept = length / 4.0f;
      out[kAlpha] = kept > 1.0f ? 255 : toByte(kept * 255.0f);
    }
  }
  return texels;
}
