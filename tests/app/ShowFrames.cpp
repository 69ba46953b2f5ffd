/*
 * Decodes picture files into top-down RGB byte arrays and measures rectangles of show frames
 * against each other or against expected colours. Every measure reads frame pixels through pixelOf
 * with its default row width, kWidth, so frames are three bytes per pixel with rows counted from
 * the top.
 */
#include "tests/app/ShowFrames.h"

#include <FreeImage.h>

#include <cstdlib>

namespace showframes {

// The index uses this picture's own width. For example, in a 4-pixel-wide picture, (1, 2) starts
// at byte (2 * 4 + 1) * 3 = 27.
Rgb Picture::at(int x, int y) const {
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

Picture decodePicture(const std::filesystem::path& file) {
  Picture picture;
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.c_str(), 0);
  // Any failure to identify, load or convert the file returns the default 0 x 0 picture with empty
  // rgb.
  if (format == FIF_UNKNOWN) return picture;
  FIBITMAP* loaded = FreeImage_Load(format, file.c_str());
  if (!loaded) return picture;
  // Converting to 24 bits gives grey, palette and 32-bit sources the same three bytes per pixel
  // that the loop reads at x * 3. The converted bitmap is separate, so the loaded one can be
  // released at once.
  FIBITMAP* bitmap = FreeImage_ConvertTo24Bits(loaded);
  FreeImage_Unload(loaded);
  if (!bitmap) return picture;
  picture.width = static_cast<int>(FreeImage_GetWidth(bitmap));
  picture.height = static_cast<int>(FreeImage_GetHeight(bitmap));
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    // FreeImage keeps the bottom row first.
    const BYTE* row = FreeImage_GetScanLine(bitmap, picture.height - 1 - y);
    for (int x = 0; x < picture.width; ++x) {
      uint8_t* out = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      // FI_RGBA_* give each channel's byte position in FreeImage's memory layout, so this reorders
      // the channels to r, g, b.
      out[0] = row[x * 3 + FI_RGBA_RED];
      out[1] = row[x * 3 + FI_RGBA_GREEN];
      out[2] = row[x * 3 + FI_RGBA_BLUE];
    }
  }
  FreeImage_Unload(bitmap);
  return picture;
}

Rgb pixelOf(const Frame& frame, int x, int y, int width) {
  // Casting to size_t before multiplying keeps the index from overflowing int.
  const uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

double share(const Frame& frame, const Region& region, const std::function<bool(const Rgb&)>& test) {
  size_t count = 0;
  for (int y = region.top; y < region.top + region.height; ++y)
    for (int x = region.left; x < region.left + region.width; ++x)
      if (test(pixelOf(frame, x, y))) ++count;
  // A region of zero area divides 0 by 0.
  return static_cast<double>(count) / (static_cast<double>(region.width) * region.height);
}

double matchingBlocks(const Frame& frame, const Region& region, const std::function<Rgb(int x, int y)>& expected,
                      double tolerance) {
  constexpr int kBlock = 8;  // pixels a side
  size_t blocks = 0, matching = 0;
  // Only whole 8 x 8 blocks count. With a width of 20, blocks start at columns 0 and 8, and
  // columns 16 to 19 are never compared.
  for (int top = region.top; top + kBlock <= region.top + region.height; top += kBlock)
    for (int left = region.left; left + kBlock <= region.left + region.width; left += kBlock) {
      double sum = 0.0;
      for (int y = top; y < top + kBlock; ++y)
        for (int x = left; x < left + kBlock; ++x) {
          const Rgb got = pixelOf(frame, x, y);
          const Rgb want = expected(x, y);
          sum += std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b);
        }
      ++blocks;
      // Dividing the summed gaps by 192 (3 channels times 64 pixels) gives the mean gap per
      // channel.
      if (sum / (3.0 * kBlock * kBlock) <= tolerance) ++matching;
    }
  return blocks ? static_cast<double>(matching) / static_cast<double>(blocks) : 0.0;
}

Mean meanColour(const Frame& frame, const Region& region) {
  double sum[3] = {0, 0, 0};
  for (int y = region.top; y < region.top + region.height; ++y)
    for (int x = region.left; x < region.left + region.width; ++x) {
      const Rgb p = pixelOf(frame, x, y);
      sum[0] += p.r;
      sum[1] += p.g;
      sum[2] += p.b;
    }
  const double n = static_cast<double>(region.width) * region.height;
  return {sum[0] / n, sum[1] / n, sum[2] / n};
}

double difference(const Frame& first, const Region& a, const Frame& second, const Region& b) {
  double sum = 0;
  // Only a's size is walked, so b must be at least that large.
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const Rgb p = pixelOf(first, a.left + x, a.top + y);
      const Rgb q = pixelOf(second, b.left + x, b.top + y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return sum / (3.0 * a.width * a.height);
}

}  // namespace showframes
