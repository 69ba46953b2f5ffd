// Pictures without OpenGL: the picture classes, colour + alpha combination,
// the texture size rule, normal maps, and the FreeImage loaders from files
// and from memory, fed good, truncated, corrupted and hostile pictures.

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/Log.h"
#include "render/Image.h"
#include "render/ImageLoad.h"
#include "render/NormalMap.h"
#include "render/TextureSize.h"

namespace {

namespace fs = std::filesystem;

struct Bgra {
  uint8_t b, g, r, a;
};

// A FreeImage bitmap of `bpp` bits whose pixel (x, y), counted from the top
// left, is colour(x, y).
template <class Colour>
FIBITMAP* makeBitmap(int width, int height, int bpp, Colour colour) {
  FIBITMAP* dib = FreeImage_Allocate(width, height, bpp);
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib, height - 1 - y);  // FreeImage: bottom row first
    for (int x = 0; x < width; ++x) {
      const Bgra c = colour(x, y);
      if (bpp == 8) {
        line[x] = c.g;
      } else {
        BYTE* p = line + x * (bpp / 8);
        p[FI_RGBA_BLUE] = c.b;
        p[FI_RGBA_GREEN] = c.g;
        p[FI_RGBA_RED] = c.r;
        if (bpp == 32) p[FI_RGBA_ALPHA] = c.a;
      }
    }
  }
  if (bpp == 8) {
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  return dib;
}

std::vector<uint8_t> encode(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags = 0) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  EXPECT_TRUE(FreeImage_SaveToMemory(fif, dib, memory, flags));
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  std::vector<uint8_t> bytes(data, data + size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(dib);
  return bytes;
}

// A 4 x 3 test card: each pixel's colour tells where it is.
Bgra card(int x, int y) {
  return Bgra{uint8_t(10 + x), uint8_t(100 + 10 * y), uint8_t(200 + x + y), uint8_t(50 * x + y)};
}

std::vector<uint8_t> cardPng(int bpp) { return encode(makeBitmap(4, 3, bpp, card), FIF_PNG); }

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("krv_image_test_" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
  }
  std::string dir() const { return path_.string(); }

 private:
  fs::path path_;
};

uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// --- Pictures -----------------------------------------------------------------

TEST(ImageTest, SizesAndCopiedSources) {
  const uint8_t source[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  Image32 i32(3, 2, 1, source);
  Image24 i24(4, 2, 0, source);
  Image8 i8(5, 3);
  EXPECT_EQ(i32.byteSize(), 24u);
  EXPECT_EQ(i24.byteSize(), 24u);
  EXPECT_EQ(i8.byteSize(), 15u);
  EXPECT_EQ(std::memcmp(i32.pixels.get(), source, 24), 0);
  EXPECT_EQ(std::memcmp(i24.pixels.get(), source, 24), 0);
  EXPECT_EQ(i8.pixels[14], 0);
  EXPECT_EQ(i32.bgrOrder, 1);
  EXPECT_TRUE(i32.path.empty());

  Image32 empty(0, 0, 1);
  EXPECT_EQ(empty.byteSize(), 0u);
  EXPECT_EQ(empty.pixels, nullptr);
}

TEST(ImageTest, SwapRedBlueFlipsTheOrderOnce) {
  const uint8_t source[6] = {1, 2, 3, 4, 5, 6};
  Image24 picture(2, 1, 1, source);
  swapRedBlue(picture);
  EXPECT_EQ(picture.bgrOrder, 0);
  EXPECT_EQ(std::vector<uint8_t>(picture.pixels.get(), picture.pixels.get() + 6),
            (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

TEST(ImageTest, CombineColourAndAlpha) {
  const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
  const uint8_t a[2] = {7, 8};
  Image24 colour(2, 1, 1, rgb);
  colour.path = "colour.jpg";
  Image8 alpha(2, 1, a);
  std::unique_ptr<Image32> both = combineColourAlpha(colour, alpha);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->width, 2);
  EXPECT_EQ(both->height, 1);
  EXPECT_EQ(both->bgrOrder, 1);
  EXPECT_TRUE(both->path.empty());
  EXPECT_EQ(std::vector<uint8_t>(both->pixels.get(), both->pixels.get() + 8),
            (std::vector<uint8_t>{1, 2, 3, 7, 4, 5, 6, 8}));

  Image8 taller(2, 2);
  EXPECT_EQ(combineColourAlpha(colour, taller), nullptr);
  Image8 wider(3, 1);
  EXPECT_EQ(combineColourAlpha(colour, wider), nullptr);
  // A picture whose pixels went to a texture cannot be combined.
  alpha.releasePixels();
  EXPECT_EQ(combineColourAlpha(colour, alpha), nullptr);
}

// --- Texture size rule ------------------------------------------------------

TEST(TextureSizeTest, PowersOfTwoCappedAndDoubled) {
  struct Case {
    int32_t width, height, maxSize;
    TextureSize expected;
  };
  const Case cases[] = {
      {640, 480, 2048, {true, 1024, 512}},
      {512, 300, 2048, {true, 1024, 512}},
      {512, 512, 2048, {false, 512, 512}},
      {256, 256, 2048, {false, 256, 256}},
      {2000, 2000, 1024, {true, 1024, 1024}},
      {1024, 1024, 1024, {true, 1024, 1024}},  // at the limit: rescaled to the same size
      {1, 1, 2048, {false, 1, 1}},
      {3, 1, 2048, {true, 4, 2}},
      {7, 9, 0, {true, 2, 2}},  // a nonsensical limit still gives a size
  };
  for (const Case& c : cases) {
    const TextureSize got = textureSizeFor(c.width, c.height, c.maxSize);
    EXPECT_EQ(got.rescale, c.expected.rescale) << c.width << "x" << c.height;
    EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
  }
}

// --- Normal maps -------------------------------------------------------------

TEST(NormalMapTest, FlatFieldPointsStraightUp) {
  const std::vector<uint8_t> heights(12, 77);
  const std::vector<uint8_t> texels = normalMapFromHeights(heights.data(), 4, 3);
  ASSERT_EQ(texels.size(), 48u);
  for (size_t i = 0; i < texels.size(); i += 4) {
    EXPECT_EQ(texels[i + 0], 255);  // blue: 127 * 1 + 128
    EXPECT_EQ(texels[i + 1], 128);
    EXPECT_EQ(texels[i + 2], 128);
    EXPECT_EQ(texels[i + 3], 255);
  }
}

// A step from black to white gives dx = -2 or 2 (scale 2), e = 1 / sqrt(5):
// blue = 127 e + 128 = 184.8, the slope channel 128 -+ 127 e dx = 241.6 or
// 14.4, truncated.
TEST(NormalMapTest, StepsAgainstHandComputedTexels) {
  const uint8_t row[2] = {0, 255};
  const std::vector<uint8_t> across = normalMapFromHeights(row, 2, 1);
  EXPECT_EQ(across, (std::vector<uint8_t>{184, 241, 128, 255, 184, 14, 128, 255}));

  const uint8_t column[2] = {0, 255};
  const std::vector<uint8_t> down = normalMapFromHeights(column, 1, 2);
  EXPECT_EQ(down, (std::vector<uint8_t>{184, 128, 14, 255, 184, 128, 241, 255}));

  // The 2x1 level reduces to 1x1 from the block (0,0) (1,0) (0,0) (1,0),
  // wrapping at the bottom: sum (1.7953, 0.0157, 0.0315), length 1.7956;
  // normalised 254.98, 129.1, 130.2 and alpha 1.7956 / 4 * 255 = 114.5.
  const std::vector<uint8_t> next = nextNormalMapLevel(across.data(), 2, 1);
  EXPECT_EQ(next, (std::vector<uint8_t>{254, 129, 130, 114}));
}

TEST(NormalMapTest, ReductionEdgeCases) {
  // Four aligned unit normals keep full alpha.
  const std::vector<uint8_t> up = {255, 128, 128, 255, 255, 128, 128, 255, 255, 128, 128, 255, 255, 128, 128, 255};
  EXPECT_EQ(nextNormalMapLevel(up.data(), 2, 2), (std::vector<uint8_t>{254, 128, 128, 255}));
  // Weightless normals sum to nothing: straight up, transparent.
  std::vector<uint8_t> weightless = up;
  for (size_t i = 3; i < weightless.size(); i += 4) weightless[i] = 0;
  EXPECT_EQ(nextNormalMapLevel(weightless.data(), 2, 2), (std::vector<uint8_t>{255, 128, 128, 0}));
  // An odd size halves downwards and never below 1.
  const std::vector<uint8_t> field(5 * 3, 9);
  std::vector<uint8_t> level = normalMapFromHeights(field.data(), 5, 3);
  level = nextNormalMapLevel(level.data(), 5, 3);
  EXPECT_EQ(level.size(), 2u * 1u * 4u);
  level = nextNormalMapLevel(level.data(), 2, 1);
  EXPECT_EQ(level.size(), 4u);
}

// --- The memory source ----------------------------------------------------------

TEST(TMemoryReadTest, ReadsStopAtTheEnd) {
  const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  TMemoryRead source(data, sizeof data);
  void* handle = static_cast<FI_IOHandle*>(&source);
  uint8_t buffer[16];
  std::memset(buffer, 0xEE, sizeof buffer);

  EXPECT_EQ(TMemoryRead::read(buffer, 4, 2, handle), 2u);  // 8 bytes
  EXPECT_EQ(TMemoryRead::tell(handle), 8);
  // 2 bytes left: 4 x 1 asks for 4, gets 2, and that is no whole item.
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(TMemoryRead::read(buffer, 4, 1, handle), 0u);
  EXPECT_EQ(buffer[0], 8);
  EXPECT_EQ(buffer[1], 9);
  EXPECT_EQ(buffer[2], 0xEE);  // nothing past the end was copied
  EXPECT_EQ(TMemoryRead::tell(handle), 10);
  EXPECT_EQ(TMemoryRead::read(buffer, 1, 5, handle), 0u);

  // 1 x 5 from 3 before the end: three whole one-byte items.
  ASSERT_EQ(TMemoryRead::seek(handle, -3, SEEK_END), 0);
  EXPECT_EQ(TMemoryRead::read(buffer, 1, 5, handle), 3u);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(TMemoryRead::read(buffer, 0, 5, handle), 0u);
  EXPECT_EQ(TMemoryRead::write(buffer, 1, 1, handle), 0u);
}

TEST(TMemoryReadTest, SeeksLikeFseekAndStayInside) {
  const uint8_t data[10] = {};
  TMemoryRead source(data, sizeof data);
  void* handle = static_cast<FI_IOHandle*>(&source);
  struct Case {
    long offset;
    int origin;
    int result;
    long position;  // after the seek
  };
  // Each case starts from position 4.
  const Case cases[] = {
      {2, SEEK_SET, 0, 2},    {3, SEEK_CUR, 0, 7},   {-4, SEEK_CUR, 0, 0},  {0, SEEK_END, 0, 10},
      {-10, SEEK_END, 0, 0},  {-1, SEEK_SET, -1, 4}, {11, SEEK_SET, -1, 4}, {7, SEEK_CUR, -1, 4},
      {1, SEEK_END, -1, 4},   {0, 3, -1, 4},         {LONG_MIN, SEEK_CUR, -1, 4},
      {LONG_MAX, SEEK_END, -1, 4},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(TMemoryRead::seek(handle, 4, SEEK_SET), 0);
    EXPECT_EQ(TMemoryRead::seek(handle, c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
    EXPECT_EQ(TMemoryRead::tell(handle), c.position) << c.offset << " from " << c.origin;
  }
  TMemoryRead nothing(nullptr, 0);
  void* none = static_cast<FI_IOHandle*>(&nothing);
  uint8_t byte = 0;
  EXPECT_EQ(TMemoryRead::read(&byte, 1, 1, none), 0u);
  EXPECT_EQ(TMemoryRead::seek(none, 0, SEEK_END), 0);
  EXPECT_EQ(TMemoryRead::tell(none), 0);
}

// --- Loaders ---------------------------------------------------------------------

TEST(ImageLoadTest, FileLoadersGiveTopRowFirstBlueFirst) {
  TempDir dir;
  const std::string png32 = dir.write("card32.png", cardPng(32));
  const std::string png24 = dir.write("card24.png", cardPng(24));

  Image32 i32(0, 0, 0);
  ASSERT_TRUE(loadImage(i32, png32));
  EXPECT_EQ(i32.width, 4);
  EXPECT_EQ(i32.height, 3);
  EXPECT_EQ(i32.bgrOrder, 1);
  EXPECT_EQ(i32.path, png32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* p = &i32.pixels[(y * 4 + x) * 4];
      const Bgra c = card(x, y);
      EXPECT_EQ(p[0], c.b) << x << "," << y;
      EXPECT_EQ(p[1], c.g) << x << "," << y;
      EXPECT_EQ(p[2], c.r) << x << "," << y;
      EXPECT_EQ(p[3], c.a) << x << "," << y;
    }
  }

  // A 32-bit file read as 24 bits drops the alpha; a 24-bit one read as 32
  // bits gets an opaque one.
  Image24 i24(0, 0, 0);
  ASSERT_TRUE(loadImage(i24, png32));
  EXPECT_EQ(i24.bgrOrder, 1);
  const uint8_t* last = &i24.pixels[(2 * 4 + 3) * 3];
  EXPECT_EQ(last[0], card(3, 2).b);
  EXPECT_EQ(last[2], card(3, 2).r);
  ASSERT_TRUE(loadImage(i32, png24));
  EXPECT_EQ(i32.pixels[3], 255);
  EXPECT_EQ(i32.path, png24);
}

TEST(ImageLoadTest, EightBitPicturesAreGreyValuesNotPaletteIndices) {
  TempDir dir;
  // A palette picture whose index i shows grey 255 - i.
  FIBITMAP* dib = FreeImage_Allocate(2, 1, 8);
  RGBQUAD* palette = FreeImage_GetPalette(dib);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
  BYTE* line = FreeImage_GetScanLine(dib, 0);
  line[0] = 0;
  line[1] = 200;
  const std::string inverted = dir.write("inverted.png", encode(dib, FIF_PNG));
  // A grey ramp, stored as 8 bits.
  const std::string grey = dir.write("grey.png", encode(makeBitmap(2, 1, 8, [](int x, int) {
    return Bgra{0, uint8_t(x ? 30 : 220), 0, 0};
  }), FIF_PNG));

  Image8 picture(0, 0);
  ASSERT_TRUE(loadImage(picture, inverted));
  EXPECT_EQ(picture.pixels[0], 255);
  EXPECT_EQ(picture.pixels[1], 55);
  ASSERT_TRUE(loadImage(picture, grey));
  EXPECT_EQ(picture.pixels[0], 220);
  EXPECT_EQ(picture.pixels[1], 30);
  // A colour picture read as 8 bits becomes its luminance.
  const std::string white = dir.write("white.png", encode(makeBitmap(1, 1, 24, [](int, int) {
    return Bgra{255, 255, 255, 255};
  }), FIF_PNG));
  ASSERT_TRUE(loadImage(picture, white));
  EXPECT_EQ(picture.width, 1);
  EXPECT_EQ(picture.pixels[0], 255);
}

TEST(ImageLoadTest, FailuresLeaveThePictureAlone) {
  TempDir dir;
  const std::string good = dir.write("good.png", cardPng(24));
  std::vector<uint8_t> bytes = cardPng(24);
  bytes.resize(bytes.size() / 2);
  const std::string truncated = dir.write("truncated.png", bytes);
  const std::string garbage = dir.write("garbage.png", std::vector<uint8_t>(300, 0x5A));
  const std::string empty = dir.write("empty.jpg", {});
  const std::string unknown = dir.write("card.unknownformat", cardPng(24));

  const uint8_t source[3] = {1, 2, 3};
  for (const std::string& name : {dir.dir() + "/missing.png", truncated, garbage, empty, unknown}) {
    Image24 picture(1, 1, 0, source);
    picture.path = "kept";
    EXPECT_FALSE(loadImage(picture, name)) << name;
    EXPECT_EQ(picture.width, 1) << name;
    EXPECT_EQ(picture.bgrOrder, 0) << name;
    EXPECT_EQ(picture.pixels[2], 3) << name;
    EXPECT_EQ(picture.path, "kept") << name;
  }
  // Directory separators written the other way round still find the file.
  std::string backslashed = good;
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  Image24 picture(0, 0, 0);
  EXPECT_TRUE(loadImage(picture, backslashed));
  EXPECT_EQ(picture.path, backslashed);
}

TEST(ImageLoadTest, MemoryLoadersFindTheFormatFromTheBytes) {
  struct Case {
    const char* what;
    FREE_IMAGE_FORMAT fif;
    int bpp;
  };
  // FreeImage seeks around in these (TGA looks for a signature at the end).
  const Case cases[] = {{"png", FIF_PNG, 32}, {"bmp", FIF_BMP, 24}, {"tga", FIF_TARGA, 32}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = encode(makeBitmap(4, 3, c.bpp, card), c.fif);
    TMemoryRead source(bytes.data(), bytes.size());
    Image32 picture(0, 0, 0);
    ASSERT_TRUE(loadImage(picture, source)) << c.what;
    EXPECT_EQ(picture.width, 4) << c.what;
    EXPECT_EQ(picture.height, 3) << c.what;
    EXPECT_EQ(picture.bgrOrder, 1) << c.what;
    EXPECT_TRUE(picture.path.empty()) << c.what;
    const uint8_t* p = &picture.pixels[(1 * 4 + 2) * 4];
    EXPECT_EQ(p[0], card(2, 1).b) << c.what;
    EXPECT_EQ(p[2], card(2, 1).r) << c.what;
  }
}

TEST(ImageLoadTest, JpegFromMemoryKeepsItsSize) {
  const std::vector<uint8_t> jpeg = encode(makeBitmap(40, 30, 24, [](int x, int y) {
    return Bgra{uint8_t(x * 6), uint8_t(y * 8), 128, 255};
  }), FIF_JPEG, JPEG_QUALITYSUPERB);
  TMemoryRead source(jpeg.data(), jpeg.size());
  Image24 picture(0, 0, 0);
  ASSERT_TRUE(loadImage(picture, source, "picture.jpg"));
  EXPECT_EQ(picture.width, 40);
  EXPECT_EQ(picture.height, 30);
  EXPECT_NEAR(picture.pixels[2], 128, 8);  // red of the top left pixel
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A JPEG cut to half its length still decodes (its lower part grey): the
// decoder's remark reaches the log with the file's name, and standard error
// says once per file, however often it is loaded, that it is damaged. An
// intact picture gives no such line.
TEST(ImageLoadTest, ACutJpegIsNamedInTheLogAndOnceOnStandardError) {
  const std::vector<uint8_t> jpeg = encode(makeBitmap(64, 64, 24, [](int x, int y) {
    return Bgra{uint8_t(x * 4), uint8_t(y * 4), 200, 255};
  }), FIF_JPEG, JPEG_QUALITYSUPERB);
  TempDir dir;
  const std::string whole = dir.write("whole.jpg", jpeg);
  const std::string cut = dir.write("halfcut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)));

  FILE* logFile = std::tmpfile();
  ASSERT_NE(logFile, nullptr);
  auto previous = krv::setLogger(std::make_unique<krv::PrintLogger>(logFile));
  testing::internal::CaptureStderr();
  Image24 picture(0, 0, 0);
  EXPECT_TRUE(loadImage(picture, whole));
  uint32_t alpha = 0;
  EXPECT_TRUE(ImageHasAlpha(cut, alpha));
  EXPECT_TRUE(loadImage(picture, cut));
  Image32 again(0, 0, 0);
  EXPECT_TRUE(loadImage(again, cut));
  const std::string err = testing::internal::GetCapturedStderr();
  krv::setLogger(std::move(previous));
  std::string log;
  std::rewind(logFile);
  for (int c; (c = std::fgetc(logFile)) != EOF;) log += char(c);
  std::fclose(logFile);

  EXPECT_EQ(countOf(err, "halfcut.jpg"), 1u) << err;
  EXPECT_EQ(countOf(err, "damaged"), 1u) << err;
  EXPECT_EQ(countOf(err, "whole.jpg"), 0u) << err;
  EXPECT_EQ(countOf(log, "whole.jpg"), 0u) << log;
  // One remark (at least) per decode of the cut file, each naming it.
  EXPECT_GE(countOf(log, "Picture " + cut + " : FreeImage (JPEG) : "), 3u) << log;
}

// Every prefix and a run of corrupted copies of a PNG and a JPEG: no crash,
// no read outside the bytes; a cut PNG never decodes.
TEST(ImageLoadTest, SurvivesTruncatedAndCorruptedBytes) {
  const std::vector<uint8_t> png = cardPng(32);
  const std::vector<uint8_t> jpeg = encode(makeBitmap(16, 16, 24, card), FIF_JPEG);
  for (size_t n = 0; n < png.size(); ++n) {
    std::vector<uint8_t> prefix(png.begin(), png.begin() + long(n));  // its own allocation
    TMemoryRead source(prefix.data(), prefix.size());
    Image32 picture(0, 0, 0);
    EXPECT_FALSE(loadImage(picture, source, "cut.png")) << n << " bytes";
  }
  for (size_t n = 0; n < jpeg.size(); n += 7) {
    std::vector<uint8_t> prefix(jpeg.begin(), jpeg.begin() + long(n));
    TMemoryRead source(prefix.data(), prefix.size());
    Image24 picture(0, 0, 0);
    if (loadImage(picture, source, "cut.jpg")) {
      // The JPEG decoder fills a cut picture in; it keeps its size.
      EXPECT_EQ(picture.width, 16);
      EXPECT_EQ(picture.height, 16);
    }
  }
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes = round % 2 ? png : jpeg;
    for (int k = 0; k < 4; ++k) bytes[random() % bytes.size()] = uint8_t(random());
    TMemoryRead source(bytes.data(), bytes.size());
    Image8 picture(0, 0);
    if (loadImage(picture, source)) {
      EXPECT_GT(picture.width, 0);
      EXPECT_GT(picture.height, 0);
    }
  }
}

// Headers claiming pictures of billions of pixels fail before any pixel is
// decoded.
TEST(ImageLoadTest, AbsurdSizesFailCleanly) {
  // PNG: patch the IHDR size and recompute its CRC.
  std::vector<uint8_t> png = cardPng(24);
  ASSERT_EQ(std::memcmp(&png[12], "IHDR", 4), 0);
  putBigEndian(&png[16], 100000);
  putBigEndian(&png[20], 100000);
  putBigEndian(&png[29], crc32(&png[12], 17));
  // BMP: a 24-bit header of 60000 x 60000 with a few bytes of pixels.
  std::vector<uint8_t> bmp = encode(makeBitmap(4, 4, 24, card), FIF_BMP);
  auto putLittle = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  putLittle(18, 60000);
  putLittle(22, 60000);

  TempDir dir;
  for (const auto& [name, bytes] : {std::pair{"huge.png", png}, std::pair{"huge.bmp", bmp}}) {
    TMemoryRead source(bytes.data(), bytes.size());
    Image24 picture(0, 0, 0);
    EXPECT_FALSE(loadImage(picture, source, name)) << name;
    EXPECT_FALSE(loadImage(picture, dir.write(name, bytes))) << name;
    EXPECT_EQ(picture.width, 0);
  }
}

TEST(ImageLoadTest, ImageHasAlphaSetsBitZeroOnly) {
  TempDir dir;
  const std::string alpha = dir.write("alpha.png", cardPng(32));
  const std::string opaque = dir.write("opaque.png", encode(makeBitmap(2, 2, 32, [](int, int) {
    return Bgra{1, 2, 3, 255};
  }), FIF_PNG));
  const std::string colour = dir.write("colour.png", cardPng(24));
  struct Case {
    std::string file;
    bool result;
    uint32_t flags;  // from 0x10
  };
  const Case cases[] = {
      {alpha, true, 0x11},
      {opaque, true, 0x10},
      {colour, true, 0x10},
      {dir.dir() + "/missing.png", false, 0x10},
      {dir.write("card.unknownformat", cardPng(32)), false, 0x10},
      {dir.write("broken.png", std::vector<uint8_t>(40, 1)), false, 0x10},
  };
  for (const Case& c : cases) {
    uint32_t flags = 0x10;
    EXPECT_EQ(ImageHasAlpha(c.file, flags), c.result) << c.file;
    EXPECT_EQ(flags, c.flags) << c.file;
  }
}

}  // namespace
