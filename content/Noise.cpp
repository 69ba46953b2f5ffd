/*
 * Builds smooth 2D noise. valueNoise takes hashed values at the four lattice corners around a
 * point and blends them with a quintic fade. fractalNoise sums such layers at doubling frequency
 * and divides by the total weight.
 */
#include "content/Noise.h"

#include <algorithm>
#include <cmath>

#include "content/Random.h"

namespace content {

namespace {

// 6t⁵ − 15t⁴ + 10t³: 0 at 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends, so cell edges
// show no creases.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

}  // namespace

float valueNoise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const auto ix = static_cast<int32_t>(fx);
  const auto iy = static_cast<int32_t>(fy);
  const float tx = fade(x - fx);
  const float ty = fade(y - fy);
  const float a = hashUnit(ix, iy, seed);
  const float b = hashUnit(ix + 1, iy, seed);
  const float c = hashUnit(ix, iy + 1, seed);
  const float d = hashUnit(ix + 1, iy + 1, seed);
  const float top = a + (b - a) * tx;
  const float bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float fractalNoise(float x, float y, int octaves, uint32_t seed, float gain) {
  // Each octave is offset so that the lattices of successive octaves do not line up.
  constexpr float kOctaveShift = 17.31f;
  float sum = 0.0f;
  float weight = 1.0f;
  float total = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * valueNoise(x + kOctaveShift * static_cast<float>(i), y - kOctaveShift * static_cast<float>(i),
                               seed + static_cast<uint32_t>(i));
    total += weight;
    weight *= gain;
    x *= 2.0f;
    y *= 2.0f;
  }
  // Three octaves at gain 0.5 weigh 1, 0.5 and 0.25 and divide by 1.75; zero or negative octaves
  // return 0.
  return total > 0.0f ? sum / total : 0.0f;
}

float smoothStep(float a, float b, float t) {
  const float u = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

}  // namespace content
