#include "platform/AppIcon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {
namespace {

constexpr int kBytesPerPixel = 4;
constexpr float kPi = 3.14159265f;

// How far the rose reaches in direction `angle` (radians), as a fraction of
// the icon's radius: long points at the four winds, short ones between.
float roseReach(float angle) {
  float main = std::pow(std::fabs(std::cos(2.0f * angle)), 8.0f);          // N, E, S, W
  float between = std::pow(std::fabs(std::cos(2.0f * angle - kPi / 2)), 8.0f);  // NE, SE, SW, NW
  return std::max({0.18f, 0.95f * main, 0.6f * between});
}

std::array<uint8_t, kAppIconSize * kAppIconSize * kBytesPerPixel> drawIcon() {
  std::array<uint8_t, kAppIconSize * kAppIconSize * kBytesPerPixel> pixels{};
  const float centre = (kAppIconSize - 1) * 0.5f;
  const float radius = kAppIconSize * 0.5f;
  for (int y = 0; y < kAppIconSize; ++y) {
    for (int x = 0; x < kAppIconSize; ++x) {
      float dx = x - centre, dy = y - centre;
      float distance = std::sqrt(dx * dx + dy * dy) / radius;
      float reach = roseReach(std::atan2(dy, dx));
      uint8_t* pixel = &pixels[(y * kAppIconSize + x) * kBytesPerPixel];
      if (distance > reach) continue;  // transparent
      float shade = 1.0f - 0.5f * distance / reach;  // lighter towards the centre
      pixel[0] = static_cast<uint8_t>(255 * shade);
      pixel[1] = static_cast<uint8_t>(190 * shade);
      pixel[2] = static_cast<uint8_t>(40 * shade);
      pixel[3] = 255;
    }
  }
  return pixels;
}

}  // namespace

const uint8_t* appIconPixels() {
  static const auto pixels = drawIcon();
  return pixels.data();
}

}  // namespace platform
