#pragma once
// Frames of the show as the tests look at them (RGB, rows from the top,
// 800 x 600), the show's pictures decoded by FreeImage to compare them with,
// and the few measures that tell what a region of a frame shows.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/HeadlessShow.h"

namespace showframes {

// The frames are the headless show's.
inline constexpr int kWidth = krv::HeadlessShow::kWidth;    // pixels
inline constexpr int kHeight = krv::HeadlessShow::kHeight;  // pixels

using Frame = std::vector<uint8_t>;

struct Rgb {
  int r, g, b;
};

// A rectangle of a frame, rows counted from the top.
struct Region {
  int left, top, width, height;
};
inline constexpr Region kWholeFrame{0, 0, kWidth, kHeight};

// A picture file decoded to RGB, rows from the top (grey pictures give
// grey RGB). Empty (0 x 0) when FreeImage cannot read it.
struct Picture {
  int width = 0, height = 0;  // pixels
  std::vector<uint8_t> rgb;

  Rgb at(int x, int y) const;
};
Picture decodePicture(const std::filesystem::path& file);

// One pixel of a frame of `width` pixels a row.
Rgb pixelOf(const Frame& frame, int x, int y, int width = kWidth);

// The share (0 to 1) of the pixels of `region` for which `test` holds.
double share(const Frame& frame, const Region& region, const std::function<bool(const Rgb&)>& test);

// The share of the 8 x 8 blocks of `region` whose pixels are on average
// within `tolerance` per channel of `expected` at the same place: how much
// of a region shows a known picture.
double matchingBlocks(const Frame& frame, const Region& region, const std::function<Rgb(int x, int y)>& expected,
                      double tolerance);

// The mean of each channel over `region`.
struct Mean {
  double r, g, b;
};
Mean meanColour(const Frame& frame, const Region& region);

// The mean absolute difference per channel between region `a` of `first`
// and region `b` (of the same size) of `second`.
double difference(const Frame& first, const Region& a, const Frame& second, const Region& b);

}  // namespace showframes
