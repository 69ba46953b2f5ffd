#pragma once
// Smooth value noise on the plane and its fractal sum, the raw material of
// skies, sea and clouds. Values lie in [0, 1].

#include <cstdint>

namespace content {

// Value noise: hashed lattice values blended with a quintic fade.
float valueNoise(float x, float y, uint32_t seed);

// Sum of 'octaves' layers of value noise, each at twice the frequency and
// 'gain' times the weight of the one before, normalised back to [0, 1].
float fractalNoise(float x, float y, int octaves, uint32_t seed, float gain = 0.5f);

// Smooth step of t between edges a and b (0 below a, 1 above b).
float smoothStep(float a, float b, float t);

}  // namespace content
