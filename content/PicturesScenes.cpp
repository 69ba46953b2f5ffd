// The textures of the scene files: carpet and tiles of the prayer hall, the
// city's facades, the finale's chart grid. Each repeats seamlessly.

#include <algorithm>
#include <cmath>

#include "content/Noise.h"
#include "content/Pictures.h"
#include "content/Random.h"

namespace content {

namespace {

// Distance in an eight-pointed star metric: the larger of the square and
// the diamond distance, so its level sets are eight-pointed stars.
float starDistance(float dx, float dy) {
  const float square = std::max(std::abs(dx), std::abs(dy));
  const float diamond = (std::abs(dx) + std::abs(dy)) * 0.70710678f;
  return std::max(square, diamond);
}

}  // namespace

Canvas paintCarpet() {
  const float n = static_cast<float>(kSceneTextureSize);
  Canvas c(kSceneTextureSize, kSceneTextureSize);
  const Rgba red{0.62f, 0.1f, 0.09f, 1}, dark{0.25f, 0.04f, 0.05f, 1}, gold{0.9f, 0.7f, 0.35f, 1},
      blue{0.12f, 0.16f, 0.38f, 1};
  c.shade([&](float x, float y, Rgba) {
    const float u = x / n, v = y / n;  // 0..1 over one rug
    // Border bands.
    const float edge = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
    Rgba colour = red;
    if (edge < 0.04f) colour = dark;
    else if (edge < 0.07f) colour = gold;
    else if (edge < 0.12f) colour = blue;
    else if (edge < 0.135f) colour = gold;
    // The prayer niche: a pointed arch at the top of the field.
    const float ax = (u - 0.5f) * 2.0f, ay = (v - 0.2f) * 2.0f;
    if (edge >= 0.135f && ay > 0.0f && ay < 1.1f && std::abs(ax) < 0.6f - 0.35f * std::max(0.0f, 0.45f - ay)) {
      colour = mix(red, dark, 0.45f);
    }
    // The medallion.
    const float d = starDistance(u - 0.5f, v - 0.6f);
    if (d < 0.16f) colour = d < 0.1f ? (d < 0.05f ? gold : blue) : mix(gold, red, 0.3f);
    // Pile: a little noise so the weave does not look flat.
    const float pile = 0.85f + 0.3f * valueNoise(x * 0.5f, y * 0.5f, 7);
    return Rgba{colour.r * pile, colour.g * pile, colour.b * pile, 1};
  });
  return c;
}

Canvas paintZellige() {
  const float n = static_cast<float>(kSceneTextureSize);
  Canvas c(kSceneTextureSize, kSceneTextureSize);
  const Rgba white{0.92f, 0.9f, 0.84f, 1}, green{0.08f, 0.45f, 0.35f, 1}, blue{0.1f, 0.25f, 0.6f, 1},
      ochre{0.85f, 0.6f, 0.2f, 1}, black{0.08f, 0.08f, 0.1f, 1};
  c.shade([&](float x, float y, Rgba) {
    // Four tiles per repeat, each a star on a ground with a grout line.
    const float cell = n / 2.0f;
    const float lx = std::fmod(x, cell) / cell - 0.5f, ly = std::fmod(y, cell) / cell - 0.5f;
    const bool odd = (static_cast<int>(x / cell) + static_cast<int>(y / cell)) % 2 == 1;
    const float d = starDistance(lx, ly);
    Rgba colour = white;
    if (d < 0.34f) colour = odd ? blue : green;
    if (d < 0.3f && d > 0.26f) colour = black;
    if (d < 0.14f) colour = ochre;
    const float grout = std::max(std::abs(lx), std::abs(ly));
    if (grout > 0.48f) colour = Rgba{0.55f, 0.52f, 0.48f, 1};
    const float glaze = 0.9f + 0.15f * valueNoise(x * 0.2f, y * 0.2f, 3);
    return Rgba{colour.r * glaze, colour.g * glaze, colour.b * glaze, 1};
  });
  return c;
}

Canvas paintNightFacade() {
  const int size = kSceneTextureSize;
  Canvas c(size, size, Rgba{0.05f, 0.05f, 0.08f, 1});
  Rng rng(2026);
  // An 8 x 8 grid of windows per repeat.
  constexpr int kWindows = 8;
  const float cell = static_cast<float>(size) / kWindows;
  for (int wy = 0; wy < kWindows; ++wy)
    for (int wx = 0; wx < kWindows; ++wx) {
      const float lit = rng.uniform();
      Rgba colour{0.08f, 0.09f, 0.13f, 1};
      if (lit > 0.45f) colour = lit > 0.85f ? Rgba{0.65f, 0.8f, 1.0f, 1} : Rgba{1.0f, 0.78f, 0.4f, 1};
      const float x0 = wx * cell + cell * 0.22f, y0 = wy * cell + cell * 0.25f;
      c.fillPolygon({{x0, y0}, {x0 + cell * 0.56f, y0}, {x0 + cell * 0.56f, y0 + cell * 0.55f}, {x0, y0 + cell * 0.55f}},
                    colour);
    }
  return c;
}

Canvas paintChartGrid() {
  const float n = static_cast<float>(kSceneTextureSize);
  Canvas c(kSceneTextureSize, kSceneTextureSize);
  c.shade([&](float x, float y, Rgba) {
    const float u = x / n, v = y / n;
    Rgba colour{0.04f, 0.12f, 0.3f, 1};
    // Fine and coarse grid lines.
    const float fine = std::min(std::abs(std::fmod(u * 8.0f + 0.5f, 1.0f) - 0.5f), std::abs(std::fmod(v * 8.0f + 0.5f, 1.0f) - 0.5f));
    if (fine < 0.03f) colour = mix(colour, Rgba{0.3f, 0.55f, 0.8f, 1}, 0.6f);
    const float coarse = std::min(std::abs(u - 0.5f), std::abs(v - 0.5f));
    if (coarse < 0.006f) colour = Rgba{0.85f, 0.7f, 0.4f, 1};
    // A small compass circle at the centre of each repeat.
    const float r = std::hypot(u - 0.5f, v - 0.5f);
    if (std::abs(r - 0.18f) < 0.006f) colour = Rgba{0.85f, 0.7f, 0.4f, 1};
    const float wave = 0.9f + 0.2f * valueNoise(x * 0.06f, y * 0.06f, 5);
    return Rgba{colour.r * wave, colour.g * wave, colour.b * wave, 1};
  });
  return c;
}

}  // namespace content
