#pragma once
// The size a colour picture is given before it becomes a texture.
//
// Each side d is brought to t = min(largest power of two not above d,
// maxTextureSize / 2). A picture whose sides are both already their t is
// uploaded as it is; any other is rescaled to 2t x 2t (both sides doubled,
// even when only one differed): 640x480 becomes 1024x512, 512x300 becomes
// 1024x512, 512x512 stays, and with a 1024 limit 2000x2000 becomes 1024x1024.

#include <bit>
#include <cstdint>

// t for one side of `side` pixels (at least 1), under the driver's
// GL_MAX_TEXTURE_SIZE. The result is at least 1, even for a nonsensical
// limit.
constexpr int32_t textureSideTarget(int32_t side, int32_t maxTextureSize) {
  const uint32_t p = side > 0 ? std::bit_floor(static_cast<uint32_t>(side)) : 1u;
  const int32_t half = maxTextureSize / 2;
  const int32_t t = static_cast<int32_t>(p) < half ? static_cast<int32_t>(p) : half;
  return t > 0 ? t : 1;
}

struct TextureSize {
  bool rescale;    // false: the picture keeps its size
  int32_t width;   // pixels, after rescaling
  int32_t height;  // pixels, after rescaling
};

constexpr TextureSize textureSizeFor(int32_t width, int32_t height, int32_t maxTextureSize) {
  const int32_t tw = textureSideTarget(width, maxTextureSize);
  const int32_t th = textureSideTarget(height, maxTextureSize);
  if (width == tw && height == th) return {false, width, height};
  return {true, 2 * tw, 2 * th};
}
