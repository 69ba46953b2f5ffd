#pragma once
// Pictures in memory: rows stored top row first, no padding between rows.
// Three pixel formats: 32 bits (colour + alpha), 24 bits (colour) and 8 bits
// (luminance, alpha or a height field). The colour pictures carry a byte
// order flag, because FreeImage hands them over blue first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Largest side of any picture the engine accepts, from a file or from a
// scene file. Far above every texture size a driver offers; it keeps a
// hostile header from asking for gigabytes.
inline constexpr int32_t kMaxImageSide = 16384;  // pixels
// Largest pixel count (a 16384 x 4096 or 8192 x 8192 picture).
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;  // pixels

// True when a width x height picture is within the limits above (both sides
// at least 1).
bool imageSizeAcceptable(int64_t width, int64_t height);

// The abstract picture; owns its pixels.
class Image {
 public:
  virtual ~Image();
  // Size of the pixel buffer, whether or not it is allocated.
  virtual size_t byteSize() const = 0;  // bytes

  // Replaces size and pixels: a new buffer of the new size, filled from
  // `source` when given (byteSize() bytes are read from it), else zeroed.
  void reset(int32_t newWidth, int32_t newHeight, const uint8_t* source = nullptr);

  // Drops the pixel buffer; size and path stay.
  void releasePixels() { pixels.reset(); }

  std::string path;  // the file the picture came from; empty when built in memory
  // The bytes of the picture file when it was read from a scene file's
  // record, kept so that storing it again needs no file on disk; empty
  // otherwise.
  std::vector<uint8_t> embeddedFile;
  int32_t width = 0;   // pixels
  int32_t height = 0;  // pixels
  std::unique_ptr<uint8_t[]> pixels;  // owned; null once released

 protected:
  Image(int32_t width, int32_t height);
  // Allocates (and fills) the buffer for the current size; the derived
  // constructors call it once their byte size is known.
  void allocate(const uint8_t* source);

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
};

// Four bytes per pixel: blue, green, red, alpha when `bgrOrder` is 1;
// red, green, blue, alpha when it is 0.
class Image32 : public Image {
 public:
  Image32(int32_t width, int32_t height, int32_t bgrOrder, const uint8_t* source = nullptr);
  size_t byteSize() const override;
  static constexpr int32_t kBytesPerPixel = 4;

  int32_t bgrOrder;  // 1: blue, green, red; 0: red, green, blue
};

// Three bytes per pixel, in the order `bgrOrder` says.
class Image24 : public Image {
 public:
  Image24(int32_t width, int32_t height, int32_t bgrOrder, const uint8_t* source = nullptr);
  size_t byteSize() const override;
  static constexpr int32_t kBytesPerPixel = 3;

  int32_t bgrOrder;  // 1: blue, green, red; 0: red, green, blue
};

// One byte per pixel.
class Image8 : public Image {
 public:
  Image8(int32_t width, int32_t height, const uint8_t* source = nullptr);
  size_t byteSize() const override;
  static constexpr int32_t kBytesPerPixel = 1;
};

// Swaps the first and third byte of every pixel of a 32 or 24-bit picture
// (blue-green-red to red-green-blue or back) and flips its `bgrOrder`.
// Nothing happens to a picture without pixels.
void swapRedBlue(Image32& image);
void swapRedBlue(Image24& image);

// A colour picture and an alpha picture of exactly the same size as one
// 32-bit picture: each pixel is the three colour bytes followed by the alpha
// byte, in the colour picture's order; the path is empty. Null when the
// sizes differ or either picture has no pixels.
std::unique_ptr<Image32> combineColourAlpha(const Image24& colour, const Image8& alpha);
