#pragma once
// Decoding picture files (JPEG, PNG and every other format FreeImage reads)
// into the engine's pictures, from a file or from any FreeImage I/O source.
//
// Every loader returns true on success and then has replaced the picture's
// size, pixels and order (always blue first: `bgrOrder` 1); on failure it
// returns false, logs why, and leaves the picture as it was. A file that does
// not exist, an unknown format, a file FreeImage cannot decode and a picture
// larger than kMaxImageSide / kMaxImagePixels are failures.

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/Image.h"

// FreeImage's table of I/O callbacks (declared in FreeImage.h, which this
// header keeps out of its includers).
struct FreeImageIO;

// A FreeImage I/O source: the callbacks come from io(), the source object
// itself is the handle the callbacks receive.
class FI_IOHandle {
 public:
  virtual ~FI_IOHandle() = default;
  // The four callbacks (read, write, seek, tell) for this kind of source.
  virtual FreeImageIO* io() = 0;
};

// A read-only source over a byte range that the caller keeps alive.
// Reads stop at the end of the range; seeks stay inside it.
class TMemoryRead : public FI_IOHandle {
 public:
  TMemoryRead(const uint8_t* data, size_t size);  // size: bytes
  FreeImageIO* io() override;

  // The callbacks, callable directly (FreeImage's signatures; `handle` is a
  // TMemoryRead seen as its FI_IOHandle).
  // Copies up to size x count bytes, never past the end; returns the number
  // of whole items copied.
  static unsigned read(void* buffer, unsigned size, unsigned count, void* handle);
  // Does nothing; returns 0.
  static unsigned write(void* buffer, unsigned size, unsigned count, void* handle);
  // Like fseek: origin 0, 1 or 2 (from begin, current, end); returns 0 on
  // success, -1 for another origin or a target outside the range (the
  // position is then unchanged).
  static int seek(void* handle, long offset, int origin);
  // The position, in bytes from the beginning.
  static long tell(void* handle);

  const uint8_t* begin;    // not owned: the caller's bytes
  const uint8_t* end;      // one past the last byte
  const uint8_t* current;  // next byte to read; begin <= current <= end
};

// Loads a picture from a file. The name may use '\' as directory separator.
// On success the picture's `path` is `fileName`, byte for byte.
bool loadImage(Image32& image, const std::string& fileName);
bool loadImage(Image24& image, const std::string& fileName);
bool loadImage(Image8& image, const std::string& fileName);

// Loads a picture from a FreeImage source. The format is found from the
// bytes; when they are not recognised and `fileName` is given, from its
// extension. `path` is not changed.
bool loadImage(Image32& image, FreeImageIO* io, void* handle, const char* fileName = nullptr);
bool loadImage(Image24& image, FreeImageIO* io, void* handle, const char* fileName = nullptr);
bool loadImage(Image8& image, FreeImageIO* io, void* handle, const char* fileName = nullptr);
bool loadImage(Image32& image, FI_IOHandle& source, const char* fileName = nullptr);
bool loadImage(Image24& image, FI_IOHandle& source, const char* fileName = nullptr);
bool loadImage(Image8& image, FI_IOHandle& source, const char* fileName = nullptr);

// Sets bit 0 of `flags` when the picture file has an alpha channel in use
// (FreeImage's colour type says so); other bits are not touched. False when
// the file cannot be read or its format is unknown.
bool ImageHasAlpha(const std::string& fileName, uint32_t& flags);
