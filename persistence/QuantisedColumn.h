#pragma once
// The scene file's 16-bit form of a float column: each value stored as one
// of 65536 steps between the column's minimum and maximum. The writer, the
// reader and whatever must know beforehand what a stored value reads back as
// use these, so that all of them do the same float arithmetic.

#include <cstdint>

inline constexpr float kQuantisedColumnSteps = 65535.0f;

// The step of `v` in [min, max]; values outside the range (or not numbers)
// are clamped rather than wrapped. All-equal columns (max == min) give 0.
inline uint16_t quantiseColumnValue(float v, float min, float max) {
  if (max == min) return 0;
  const float q = (kQuantisedColumnSteps / (max - min)) * (v - min);
  if (q >= 0.0f && q < 65536.0f) return uint16_t(q);
  return q >= 65536.0f ? uint16_t(65535) : uint16_t(0);
}

// The value that step `q` reads back as.
inline float dequantiseColumnValue(uint16_t q, float min, float max) {
  const float step = (max - min) * (1.0f / kQuantisedColumnSteps);
  return step * float(q) + min;
}
