/*
 * Image owns a tightly packed pixel buffer whose length each format class reports through
 * byteSize. Because that virtual call cannot reach a derived override while the base is being
 * constructed, the Image32, Image24 and Image8 constructors call allocate themselves. swapRedBlue
 * reorders colour bytes in place, and combineColourAlpha interleaves a colour picture with an
 * alpha picture into a new 32-bit one.
 */
#include "render/Image.h"

#include <cstring>
#include <utility>

#include "core/Errors.h"

bool imageSizeAcceptable(int64_t width, int64_t height) {
  // Taking int64_t lets width * height be computed without overflow, and it is only reached once
  // both sides are at most kMaxImageSide.
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

Image::Image(int32_t w, int32_t h) : width(w), height(h) {
  // A picture of zero size is allowed (an empty default); a negative one is a
  // caller's mistake.
  KRV_ASSERT(w >= 0 && h >= 0);
}

Image::~Image() = default;

void Image::allocate(const uint8_t* source) {
  const size_t size = byteSize();
  // An empty picture keeps a null buffer, which is why swapRedBlue and combineColourAlpha test
  // pixels first.
  if (size == 0) {
    pixels.reset();
    return;
  }
  pixels = std::make_unique<uint8_t[]>(size);  // zero-filled
  if (source) std::memcpy(pixels.get(), source, size);
}

void Image::reset(int32_t newWidth, int32_t newHeight, const uint8_t* source) {
  KRV_ASSERT(newWidth >= 0 && newHeight >= 0);
  width = newWidth;
  height = newHeight;
  allocate(source);
}

namespace {

size_t pixelBytes(int32_t width, int32_t height, size_t bytesPerPixel) {
  // Casting to size_t before multiplying keeps a large width * height * 4 from overflowing 32-bit
  // int.
  return static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel;
}

template <class Picture>
void swapFirstAndThird(Picture& image) {
  if (!image.pixels) return;
  const size_t step = static_cast<size_t>(Picture::kBytesPerPixel);
  uint8_t* p = image.pixels.get();
  uint8_t* const end = p + image.byteSize();
  // For a 2x1 Image24 (6 bytes), p stops at 0 and 3, swapping bytes 0 with 2 and 3 with 5.
  for (; p < end; p += step) std::swap(p[0], p[2]);
  // Any nonzero order becomes 0, and 0 becomes 1.
  image.bgrOrder = image.bgrOrder ? 0 : 1;
}

}  // namespace

Image32::Image32(int32_t w, int32_t h, int32_t order, const uint8_t* source)
    : Image(w, h), bgrOrder(order) {
  allocate(source);
}

size_t Image32::byteSize() const { return pixelBytes(width, height, 4); }

Image24::Image24(int32_t w, int32_t h, int32_t order, const uint8_t* source)
    : Image(w, h), bgrOrder(order) {
  allocate(source);
}

size_t Image24::byteSize() const { return pixelBytes(width, height, 3); }

Image8::Image8(int32_t w, int32_t h, const uint8_t* source) : Image(w, h) { allocate(source); }

size_t Image8::byteSize() const { return pixelBytes(width, height, 1); }

void swapRedBlue(Image32& image) { swapFirstAndThird(image); }
void swapRedBlue(Image24& image) { swapFirstAndThird(image); }

std::unique_ptr<Image32> combineColourAlpha(const Image24& colour, const Image8& alpha) {
  if (colour.width != alpha.width || colour.height != alpha.height) return nullptr;
  if (!colour.pixels || !alpha.pixels) return nullptr;
  auto result = std::make_unique<Image32>(colour.width, colour.height, colour.bgrOrder);
  const size_t count = static_cast<size_t>(colour.width) * static_cast<size_t>(colour.height);
  const uint8_t* rgb = colour.pixels.get();
  const uint8_t* a = alpha.pixels.get();
  uint8_t* out = result->pixels.get();
  // Pixel i = 2 reads colour bytes 6 to 8 and a[2], writing output bytes 8 to 11.
  for (size_t i = 0; i < count; ++i, rgb += 3, out += 4) {
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = a[i];
  }
  return result;
}
