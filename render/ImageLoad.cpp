#include "render/ImageLoad.h"

#include <FreeImage.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/Log.h"
#include "platform/Paths.h"

static_assert(std::endian::native == std::endian::little,
              "FreeImage stores colour pixels blue first only on little-endian machines");

namespace {

struct BitmapDeleter {
  void operator()(FIBITMAP* dib) const { FreeImage_Unload(dib); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// The picture this thread is decoding, for the decoder's remarks (FreeImage
// calls its message handler without saying which picture it is reading).
struct Decoding {
  const char* what = nullptr;  // not owned: the loader's name of the picture
  std::string firstRemark;     // the decoder's first remark on it
};
thread_local Decoding* decoding = nullptr;  // not owned: the DecodingScope's

void DLL_CALLCONV freeImageMessage(FREE_IMAGE_FORMAT fif, const char* message) {
  const char* format = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(fif);
  const char* text = message ? message : "";
  if (!decoding) {
    krv::log("FreeImage (%s) : %s", format ? format : "?", text);
    return;
  }
  krv::log("Picture %s : FreeImage (%s) : %s", decoding->what, format ? format : "?", text);
  if (decoding->firstRemark.empty()) decoding->firstRemark = text[0] ? text : "damaged";
}

// Says once per picture and process on standard error that the decoder
// found the picture damaged: a cut or corrupted file still decodes, with
// grey or garbled parts, and the log alone is not always kept.
void reportDamage(const char* what, const std::string& remark) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(mutex);
  if (!reported.insert(what).second) return;
  std::fprintf(stderr, "picture %s is damaged: %s\n", what, remark.c_str());
  std::fflush(stderr);
}

// Names the picture being decoded for the decoder's remarks while it lives,
// and reports the damage they point to when it goes.
class DecodingScope {
 public:
  explicit DecodingScope(const char* what) : previous_(decoding) {
    current_.what = what;
    decoding = &current_;
  }
  ~DecodingScope() {
    decoding = previous_;
    if (!current_.firstRemark.empty()) reportDamage(current_.what, current_.firstRemark);
  }
  DecodingScope(const DecodingScope&) = delete;
  DecodingScope& operator=(const DecodingScope&) = delete;

 private:
  Decoding current_;
  Decoding* previous_;  // not owned: an outer scope's
};

// Decodes a picture through `io`, its remarks named after `what` and its
// damage reported once the decoder is done.
Bitmap decode(FREE_IMAGE_FORMAT fif, FreeImageIO* io, fi_handle handle, int flags, const char* what) {
  DecodingScope scope(what);
  return Bitmap(FreeImage_LoadFromHandle(fif, io, handle, flags));
}

// FreeImage counts its initialisations; one for the whole process is enough,
// and call_once keeps a loader thread from racing the main thread on it.
void initialiseFreeImage() {
  static std::once_flag once;
  std::call_once(once, [] {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(freeImageMessage);
  });
}

// The callbacks of a std FILE: the file loaders decode from the file they
// opened to check that it exists.
unsigned DLL_CALLCONV fileRead(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<FILE*>(handle)));
}
unsigned DLL_CALLCONV fileWrite(void*, unsigned, unsigned, fi_handle) { return 0; }
int DLL_CALLCONV fileSeek(fi_handle handle, long offset, int origin) {
  return std::fseek(static_cast<FILE*>(handle), offset, origin);
}
long DLL_CALLCONV fileTell(fi_handle handle) { return std::ftell(static_cast<FILE*>(handle)); }
FreeImageIO fileIO = {fileRead, fileWrite, fileSeek, fileTell};

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads only the header (where the format allows it) and checks the size
// before the pixels are decoded, so that a picture claiming to be 100000
// pixels wide fails here instead of in a gigantic allocation. The source is
// put back where it was.
bool headerSizeAcceptable(FREE_IMAGE_FORMAT fif, FreeImageIO* io, fi_handle handle, const char* what) {
  if (!FreeImage_FIFSupportsNoPixels(fif)) return true;
  const long start = io->tell_proc(handle);
  Bitmap header = decode(fif, io, handle, FIF_LOAD_NOPIXELS, what);
  io->seek_proc(handle, start, SEEK_SET);
  if (!header) return true;  // the full decode will report the problem
  const int64_t width = FreeImage_GetWidth(header.get());
  const int64_t height = FreeImage_GetHeight(header.get());
  if (!imageSizeAcceptable(width, height)) {
    krv::log("Picture %s : unacceptable size %lldx%lld", what, static_cast<long long>(width),
             static_cast<long long>(height));
    return false;
  }
  return true;
}

// Turns a decoded bitmap into one of `bpp` bits per pixel (32, 24 or 8):
// non-standard pixel types are first brought to a standard bitmap, and an
// 8-bit target is always a grey ramp (a palette picture would otherwise give
// its palette indices).
Bitmap convertTo(Bitmap dib, unsigned bpp) {
  if (FreeImage_GetImageType(dib.get()) != FIT_BITMAP) {
    dib.reset(FreeImage_ConvertToType(dib.get(), FIT_BITMAP, TRUE));
    if (!dib) return dib;
  }
  if (FreeImage_GetBPP(dib.get()) != bpp) {
    switch (bpp) {
      case 32: dib.reset(FreeImage_ConvertTo32Bits(dib.get())); break;
      case 24: dib.reset(FreeImage_ConvertTo24Bits(dib.get())); break;
      default: dib.reset(FreeImage_ConvertTo8Bits(dib.get())); break;
    }
    if (!dib) return dib;
  }
  if (bpp == 8 && FreeImage_GetColorType(dib.get()) != FIC_MINISBLACK) {
    dib.reset(FreeImage_ConvertToGreyscale(dib.get()));
  }
  return dib;
}

// Copies the decoded rows into a new picture buffer, top row first
// (FreeImage keeps the bottom row first).
template <class Picture>
bool copyInto(Picture& image, FIBITMAP* dib, const char* what) {
  const int64_t width = FreeImage_GetWidth(dib);
  const int64_t height = FreeImage_GetHeight(dib);
  if (!imageSizeAcceptable(width, height)) {
    krv::log("Picture %s : unacceptable size %lldx%lld", what, static_cast<long long>(width),
             static_cast<long long>(height));
    return false;
  }
  const size_t row = static_cast<size_t>(width) * Picture::kBytesPerPixel;
  if (FreeImage_GetBPP(dib) != 8u * Picture::kBytesPerPixel || FreeImage_GetPitch(dib) < row ||
      !FreeImage_HasPixels(dib)) {
    krv::log("Picture %s : unexpected pixel layout", what);
    return false;
  }
  auto pixels = std::make_unique<uint8_t[]>(row * static_cast<size_t>(height));
  for (int64_t y = 0; y < height; ++y) {
    const BYTE* line = FreeImage_GetScanLine(dib, static_cast<int>(height - 1 - y));
    std::memcpy(pixels.get() + static_cast<size_t>(y) * row, line, row);
  }
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.pixels = std::move(pixels);
  if constexpr (Picture::kBytesPerPixel != 1) image.bgrOrder = 1;
  return true;
}

template <class Picture>
bool finish(Picture& image, Bitmap dib, const char* what) {
  if (!dib) {
    krv::log("Picture %s : cannot be decoded", what);
    return false;
  }
  dib = convertTo(std::move(dib), 8u * Picture::kBytesPerPixel);
  if (!dib) {
    krv::log("Picture %s : cannot be converted to %d bits", what, 8 * Picture::kBytesPerPixel);
    return false;
  }
  return copyInto(image, dib.get(), what);
}

bool readableFormat(FREE_IMAGE_FORMAT fif, const char* what) {
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) {
    krv::log("Picture %s : unknown format", what);
    return false;
  }
  return true;
}

template <class Picture>
bool loadFromFile(Picture& image, const std::string& fileName) {
  initialiseFreeImage();
  const std::string name = platform::nativePath(fileName);
  const char* what = fileName.c_str();
  File file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    krv::log("Picture %s : cannot open the file", what);
    return false;
  }
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.c_str());
  if (!readableFormat(fif, what)) return false;
  if (!headerSizeAcceptable(fif, &fileIO, file.get(), what)) return false;
  // FreeImage_Load would open the file again; decoding from the file already
  // open is the same thing without a second open.
  Bitmap dib = decode(fif, &fileIO, file.get(), 0, what);
  if (!finish(image, std::move(dib), what)) return false;
  image.path = fileName;
  image.embeddedFile.clear();  // the picture now comes from this file
  return true;
}

template <class Picture>
bool loadFromHandle(Picture& image, FreeImageIO* io, void* handle, const char* fileName) {
  initialiseFreeImage();
  const char* what = fileName ? fileName : "(memory)";
  if (!io || !handle) return false;
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromHandle(io, handle, 0);
  if (fif == FIF_UNKNOWN && fileName) fif = FreeImage_GetFIFFromFilename(fileName);
  if (!readableFormat(fif, what)) return false;
  if (!headerSizeAcceptable(fif, io, handle, what)) return false;
  Bitmap dib = decode(fif, io, handle, 0, what);
  return finish(image, std::move(dib), what);
}

TMemoryRead& memorySource(void* handle) {
  return *static_cast<TMemoryRead*>(static_cast<FI_IOHandle*>(handle));
}

unsigned DLL_CALLCONV memoryReadProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return TMemoryRead::read(buffer, size, count, handle);
}
unsigned DLL_CALLCONV memoryWriteProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return TMemoryRead::write(buffer, size, count, handle);
}
int DLL_CALLCONV memorySeekProc(fi_handle handle, long offset, int origin) {
  return TMemoryRead::seek(handle, offset, origin);
}
long DLL_CALLCONV memoryTellProc(fi_handle handle) { return TMemoryRead::tell(handle); }

FreeImageIO memoryIO = {memoryReadProc, memoryWriteProc, memorySeekProc, memoryTellProc};

}  // namespace

// --- TMemoryRead -------------------------------------------------------------

TMemoryRead::TMemoryRead(const uint8_t* data, size_t size)
    : begin(data), end(data ? data + size : data), current(data) {}

FreeImageIO* TMemoryRead::io() { return &memoryIO; }

unsigned TMemoryRead::read(void* buffer, unsigned size, unsigned count, void* handle) {
  TMemoryRead& source = memorySource(handle);
  if (size == 0 || count == 0 || !buffer) return 0;
  const size_t wanted = static_cast<size_t>(size) * count;  // no overflow: both are 32-bit
  const size_t left = static_cast<size_t>(source.end - source.current);
  const size_t copied = wanted < left ? wanted : left;
  if (copied > 0) std::memcpy(buffer, source.current, copied);
  source.current += copied;
  return static_cast<unsigned>(copied / size);
}

unsigned TMemoryRead::write(void*, unsigned, unsigned, void*) { return 0; }

int TMemoryRead::seek(void* handle, long offset, int origin) {
  TMemoryRead& source = memorySource(handle);
  const int64_t size = source.end - source.begin;
  int64_t base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = source.current - source.begin; break;
    case SEEK_END: base = size; break;
    default: return -1;
  }
  // Compared before adding, so that no offset can overflow the sum.
  const int64_t delta = static_cast<int64_t>(offset);
  if (delta < -base || delta > size - base) return -1;
  source.current = source.begin + (base + delta);
  return 0;
}

long TMemoryRead::tell(void* handle) {
  TMemoryRead& source = memorySource(handle);
  return static_cast<long>(source.current - source.begin);
}

// --- Loaders -----------------------------------------------------------------

bool loadImage(Image32& image, const std::string& fileName) { return loadFromFile(image, fileName); }
bool loadImage(Image24& image, const std::string& fileName) { return loadFromFile(image, fileName); }
bool loadImage(Image8& image, const std::string& fileName) { return loadFromFile(image, fileName); }

bool loadImage(Image32& image, FreeImageIO* io, void* handle, const char* fileName) {
  return loadFromHandle(image, io, handle, fileName);
}
bool loadImage(Image24& image, FreeImageIO* io, void* handle, const char* fileName) {
  return loadFromHandle(image, io, handle, fileName);
}
bool loadImage(Image8& image, FreeImageIO* io, void* handle, const char* fileName) {
  return loadFromHandle(image, io, handle, fileName);
}

bool loadImage(Image32& image, FI_IOHandle& source, const char* fileName) {
  return loadFromHandle(image, source.io(), static_cast<FI_IOHandle*>(&source), fileName);
}
bool loadImage(Image24& image, FI_IOHandle& source, const char* fileName) {
  return loadFromHandle(image, source.io(), static_cast<FI_IOHandle*>(&source), fileName);
}
bool loadImage(Image8& image, FI_IOHandle& source, const char* fileName) {
  return loadFromHandle(image, source.io(), static_cast<FI_IOHandle*>(&source), fileName);
}

bool ImageHasAlpha(const std::string& fileName, uint32_t& flags) {
  initialiseFreeImage();
  const std::string name = platform::nativePath(fileName);
  const char* what = fileName.c_str();
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.c_str());
  if (!readableFormat(fif, what)) return false;
  File file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    krv::log("Picture %s : cannot open the file", what);
    return false;
  }
  if (!headerSizeAcceptable(fif, &fileIO, file.get(), what)) return false;
  // The whole picture is decoded: FreeImage tells a 32-bit picture with an
  // alpha channel from one whose alpha is opaque everywhere by its pixels.
  Bitmap dib = decode(fif, &fileIO, file.get(), 0, what);
  if (!dib) {
    krv::log("Picture %s : cannot be decoded", what);
    return false;
  }
  if (FreeImage_GetColorType(dib.get()) == FIC_RGBALPHA) flags |= 1u;
  return true;
}
