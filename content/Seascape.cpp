#include "content/Seascape.h"

#include <algorithm>
#include <cmath>

#include "content/Noise.h"

namespace content {

namespace {

// Cloud noise frequencies: wide and flat, as clouds blown by the wind (cycles per picture width/height).
constexpr float kCloudScaleX = 2.2f;
constexpr float kCloudScaleY = 7.0f;
constexpr int kCloudOctaves = 6;
// Thin bright streaks along the wind.
constexpr float kStreakScaleX = 1.5f;
constexpr float kStreakScaleY = 60.0f;
constexpr float kStreakStrength = 0.035f;
// Waves: noise over the sea plane seen in perspective.
constexpr float kWaveScaleX = 30.0f;
constexpr float kWaveScaleZ = 24.0f;
constexpr float kAliasDamping = 3.0f;  // how fast waves fade once a pixel covers many of them
constexpr int kWaveOctaves = 5;
constexpr float kNearestDepth = 0.02f;  // keeps the perspective finite at the bottom edge
constexpr float kHazeDepth = 0.06f;     // fraction of the picture height blurred into haze at the horizon

Rgba add(const Rgba& a, const Rgba& b, float w) { return {a.r + b.r * w, a.g + b.g * w, a.b + b.b * w, a.a}; }

}  // namespace

void paintSeascape(Canvas& canvas, const SeascapeStyle& style) {
  const float w = static_cast<float>(canvas.width());
  const float h = static_cast<float>(canvas.height());
  const float horizonY = style.horizon * h;
  const Point2 sun{style.sun.x * w, style.sun.y * h};
  const float sunRadius = style.sunSize * w;

  canvas.shade([&](float x, float y, const Rgba&) {
    Rgba c;
    const float sunDx = (x - sun.x) / sunRadius;
    if (y < horizonY) {
      const float t = y / horizonY;
      c = mix(style.zenith, style.skyHorizon, std::pow(t, 1.6f));
      // Clouds: stretched fractal noise, thinning towards the horizon.
      const float n = fractalNoise(x / w * kCloudScaleX, y / h * kCloudScaleY, kCloudOctaves, style.seed);
      const float density = smoothStep(style.cloudCover, style.cloudCover + 0.3f, n) * style.cloudOpacity *
                            (1.0f - smoothStep(0.75f, 1.0f, t));
      const float lit = fractalNoise(x / w * kCloudScaleX * 1.7f, y / h * kCloudScaleY * 1.7f, 3, style.seed + 7);
      c = mix(c, mix(style.cloudShade, style.cloudLight, smoothStep(0.3f, 0.7f, lit)), density);
      const float streak = fractalNoise(x / w * kStreakScaleX, y / h * kStreakScaleY, 2, style.seed + 13);
      c = add(c, style.cloudLight, smoothStep(0.55f, 0.9f, streak) * kStreakStrength * (1.0f - t));
      // Sun: a bright core and a wide halo.
      const float d2 = (sunDx * sunDx + ((y - sun.y) / sunRadius) * ((y - sun.y) / sunRadius));
      c = add(c, style.sunColour, style.sunColour.a * (std::exp(-d2) + 0.25f * std::exp(-d2 * 0.04f)));
    } else {
      const float depth = (y - horizonY) / (h - horizonY);  // 0 at the horizon, 1 at the bottom
      const float z = 1.0f / (depth + kNearestDepth);       // distance on the sea plane
      const float wx = (x / w - 0.5f) * z;
      c = mix(style.seaFar, style.seaNear, std::sqrt(depth));
      const float wave = fractalNoise(wx * kWaveScaleX, z * kWaveScaleZ, kWaveOctaves, style.seed + 29);
      // Far away one pixel covers many waves: fade them into the mean colour there.
      const float wavesPerPixel = kWaveScaleZ * z * z / (h - horizonY);
      const float detail = 1.0f / (1.0f + kAliasDamping * wavesPerPixel);
      const float swing = (wave - 0.5f) * 2.0f * style.waveContrast * detail;
      c = {c.r * (1.0f + swing), c.g * (1.0f + swing), c.b * (1.0f + swing), 1.0f};
      // The sun's glitter path on the water.
      const float path = std::exp(-sunDx * sunDx * 0.15f * (1.0f + depth * 4.0f));
      const float glitter = smoothStep(0.58f, 0.8f, wave) * detail + 0.3f * (1.0f - detail);
      c = add(c, style.sunColour, style.sunColour.a * path * glitter * 1.2f);
      // Haze right at the horizon.
      c = mix(c, style.skyHorizon, 1.0f - smoothStep(0.0f, kHazeDepth * h / (h - horizonY), depth));
    }
    c.a = 1.0f;
    return c;
  });
}

void vignette(Canvas& canvas, float strength) {
  const float w = static_cast<float>(canvas.width());
  const float h = static_cast<float>(canvas.height());
  canvas.shade([&](float x, float y, const Rgba& p) {
    const float dx = (x / w - 0.5f) * 2.0f;
    const float dy = (y / h - 0.5f) * 2.0f;
    const float k = 1.0f - strength * smoothStep(0.3f, 2.0f, dx * dx + dy * dy);
    return Rgba{p.r * k, p.g * k, p.b * k, p.a};
  });
}

}  // namespace content
