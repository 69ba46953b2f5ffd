#pragma once
// Normal maps from 8-bit height fields, and their mipmap chain.
//
// Texels are four bytes in blue, green, red, alpha order. A normal n is
// stored as 127 * n + 128 per component; the height field wraps around at
// its edges (a tiling texture), and so does the 2x2 reduction.

#include <cstdint>
#include <vector>

// How steep a height step of 1 (black to white) is.
inline constexpr float kNormalMapScale = 2.0f;

// Level 0: width x height texels from width x height height bytes
// (0 low, 255 high). Alpha is 255.
std::vector<uint8_t> normalMapFromHeights(const uint8_t* heights, int32_t width, int32_t height,
                                          float scale = kNormalMapScale);

// The level below a width x height level: max(1, width / 2) x
// max(1, height / 2) texels, each the alpha-weighted sum of a 2x2 block,
// renormalised; its alpha is how much of the block's length survived
// (255 for four aligned unit normals, less where they disagree).
std::vector<uint8_t> nextNormalMapLevel(const uint8_t* level, int32_t width, int32_t height);
