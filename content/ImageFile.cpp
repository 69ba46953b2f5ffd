/*
 * Converts a float canvas into FreeImage bitmaps and saves them into memory as JPEG or PNG bytes.
 * Each component passes through quantise, which adds a hashUnit value for that pixel with a fixed
 * seed before flooring, so the output depends only on the picture. The library starts through a
 * function-local static on the first allocation. RAII deleters unload bitmaps and close memory
 * streams on every path, throws included.
 */
#include "content/ImageFile.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "content/Random.h"

namespace content {

namespace {

constexpr uint32_t kDitherSeed = 0x5EED0D17u;
constexpr int kColourBpp = 24;  // bits per pixel
constexpr int kGreyBpp = 8;     // bits per pixel

struct BitmapDeleter {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter {
  void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};

// FreeImage is initialised once for the process, on first use.
void ensureFreeImage() {
  struct Library {
    Library() { FreeImage_Initialise(FALSE); }
    ~Library() { FreeImage_DeInitialise(); }
  };
  // The static is built once, on the first call, and deinitialises the library at program exit.
  static Library library;
}

Bitmap allocate(int width, int height, int bpp) {
  ensureFreeImage();
  Bitmap b(FreeImage_Allocate(width, height, bpp));
  if (!b) throw std::runtime_error("FreeImage could not allocate a picture");
  return b;
}

Bytes save(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags) {
  std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory());
  if (!memory || !FreeImage_SaveToMemory(format, bitmap, memory.get(), flags))
    throw std::runtime_error("FreeImage could not encode a picture");
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!FreeImage_AcquireMemory(memory.get(), &data, &size)) throw std::runtime_error("FreeImage lost its output");
  // The bytes are copied out because 'data' belongs to the memory stream, which closes when this
  // function returns.
  return Bytes(data, data + size);
}

// FreeImage stores the bottom row first; the canvas the top row first.
Bitmap greyBitmap(const Canvas& canvas) {
  Bitmap b = allocate(canvas.width(), canvas.height(), kGreyBpp);
  RGBQUAD* palette = FreeImage_GetPalette(b.get());
  constexpr int kGreyLevels = 256;
  for (int i = 0; i < kGreyLevels; ++i) {
    const auto v = static_cast<BYTE>(i);
    // This is an identity palette: index i shows grey level i, so the stored byte is the
    // brightness.
    palette[i] = {v, v, v, 0};
  }
  for (int y = 0; y < canvas.height(); ++y) {
    // Canvas row y goes to FreeImage row height − 1 − y.
    BYTE* row = FreeImage_GetScanLine(b.get(), canvas.height() - 1 - y);
    for (int x = 0; x < canvas.width(); ++x) row[x] = quantise(luminance(canvas.at(x, y)), x, y);
  }
  return b;
}

}  // namespace

uint8_t quantise(float value, int x, int y) {
  constexpr float kLevels = 255.0f;
  if (!(value > 0.0f)) return 0;  // also catches NaN from a shader
  const float v = std::min(value, 1.0f) * kLevels + hashUnit(x, y, kDitherSeed);
  // Values above 1 are capped first and the result is capped at 255, so 1.0 plus a positive dither
  // offset still gives 255 instead of wrapping.
  return static_cast<uint8_t>(std::min(kLevels, std::floor(v)));
}

Bytes encodeColourJpeg(const Canvas& canvas, int quality) {
  Bitmap b = allocate(canvas.width(), canvas.height(), kColourBpp);
  constexpr int kBytesPerPixel = 3;
  for (int y = 0; y < canvas.height(); ++y) {
    BYTE* row = FreeImage_GetScanLine(b.get(), canvas.height() - 1 - y);
    for (int x = 0; x < canvas.width(); ++x) {
      const Rgba& p = canvas.at(x, y);
      BYTE* px = row + x * kBytesPerPixel;
      // FI_RGBA_* pick the byte order FreeImage uses on this platform.
      px[FI_RGBA_RED] = quantise(p.r, x, y);
      px[FI_RGBA_GREEN] = quantise(p.g, x, y);
      px[FI_RGBA_BLUE] = quantise(p.b, x, y);
    }
  }
  // Full-resolution colour: the pictures carry thin text and lines.
  return save(b.get(), FIF_JPEG, quality | JPEG_BASELINE | JPEG_SUBSAMPLING_444);
}

Bytes encodeGreyJpeg(const Canvas& canvas, int quality) {
  Bitmap b = greyBitmap(canvas);
  // Greyscale has a single channel, so no chroma subsampling setting applies.
  return save(b.get(), FIF_JPEG, quality | JPEG_BASELINE);
}

Bytes encodeGreyPng(const Canvas& canvas) {
  Bitmap b = greyBitmap(canvas);
  // PNG is lossless: the dithered bytes come back exactly as they were written.
  return save(b.get(), FIF_PNG, PNG_Z_BEST_COMPRESSION);
}

}  // namespace content
