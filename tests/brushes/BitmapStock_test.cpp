// The bitmap stock: keeping the first of two objects of one name, the three
// loaders (padding, flags, sampler state, the texels that reach OpenGL),
// failures that add nothing, truncated and corrupted picture files, and the
// timeline events that load and release pictures.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/GL.h"
#include "render/TextureImage.h"
#include "show/BitmapEvents.h"
#include "show/BitmapStock.h"
#include "show/TimeLine.h"
#include "tests/brushes/BrushTestSupport.h"

namespace {

using namespace brushtest;

// A colour that differs from pixel to pixel and is never black.
Rgb gradient(int x, int y) { return Rgb{uint8_t(1 + x % 251), uint8_t(1 + y % 251), uint8_t(1 + (x + y) % 127)}; }
// Grey levels that vary across the picture and wrap at 256. For example, x=2, y=1 gives 14+13=27.
uint8_t ramp(int x, int y) { return uint8_t((x * 7 + y * 13) % 256); }

// Reads a parameter of mip level 0, such as width, height or internal format. It unbinds
// afterwards so later GL calls see no leftover binding.
GLint levelValue(GLuint texture, GLenum pname) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, pname, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

// Reads per-texture sampler state such as wrap modes and the minifying filter, which is stored on
// the texture object, not on a level.
GLint parameter(GLuint texture, GLenum pname) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

// Level 0 of the texture as `format`, tightly packed.
std::vector<uint8_t> texels(GLuint texture, GLenum format, size_t bytesPerTexel) {
  // The buffer is sized from the level's own width and height. For example, 8 x 4 texels at 3
  // bytes each gives 96 bytes.
  const size_t count = size_t(levelValue(texture, GL_TEXTURE_WIDTH)) * size_t(levelValue(texture, GL_TEXTURE_HEIGHT));
  std::vector<uint8_t> out(count * bytesPerTexel);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint pack = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  // With the default alignment of 4, each returned row would be padded. A 5-texel RGB row of 15
  // bytes would grow to 16 and overrun out, so alignment 1 is set and the caller's value is
  // restored after the read.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
  glPixelStorei(GL_PACK_ALIGNMENT, pack);
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// --- The stock itself: no OpenGL needed -------------------------------------------

TEST(BitmapStockEntries, AddKeepsTheFirstAndReleaseOfAnAbsentNameDoesNothing) {
  // The stock holds TextureImage pointers and needs no GL context for add, get and release.
  krv::BitmapStock stock;
  auto* first = new TextureImage();
  EXPECT_EQ(stock.add("a.jpg", first), first);
  // A second add under an existing name returns the first object, and the stock disposes of the
  // new one.
  EXPECT_EQ(stock.add("a.jpg", new TextureImage()), first);  // the second is destroyed
  EXPECT_EQ(stock.get("a.jpg"), first);
  EXPECT_EQ(stock.get("A.jpg"), nullptr);  // names are case-sensitive

  // Releasing a name that is absent leaves the count unchanged.
  stock.release("absent.jpg");
  EXPECT_EQ(stock.size(), 1u);
  stock.release("a.jpg");
  EXPECT_EQ(stock.get("a.jpg"), nullptr);
  EXPECT_EQ(stock.size(), 0u);
}

TEST(PadToPowersOfTwo, CopiesEachRowToTheStartOfAPaddedRowAndKeepsTheOrder) {
  const int width = 5, height = 3;
  Image24 picture(width, height, 1);
  // Byte i holds i+1, so no picture byte is 0 and padding zeros stand out. The 5 x 3 x 3 = 45
  // bytes hold the values 1 to 45.
  for (size_t i = 0; i < picture.byteSize(); ++i) picture.pixels[i] = uint8_t(i + 1);
  const std::unique_ptr<Image24> padded = krv::padToPowersOfTwo(picture);
  ASSERT_NE(padded, nullptr);
  // Each side rounds up to the next power of two on its own: 5 becomes 8 and 3 becomes 4.
  EXPECT_EQ(padded->width, 8);
  EXPECT_EQ(padded->height, 4);
  EXPECT_EQ(padded->bgrOrder, 1);
  for (int y = 0; y < padded->height; ++y) {
    for (int x = 0; x < padded->width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const uint8_t got = padded->pixels[(y * 8 + x) * 3 + c];
        // For example, x=1, y=2, c=0 reads source index (2*5+1)*3 = 33, which holds 34. In the
        // padded picture it sits at (2*8+1)*3 = 51.
        const uint8_t want = (x < width && y < height) ? uint8_t((y * width + x) * 3 + c + 1) : 0;
        ASSERT_EQ(got, want) << "pixel " << x << "," << y << " byte " << c;
      }
    }
  }
}

TEST(PadToPowersOfTwo, RefusesAPaddedSizeBeyondThePictureLimits) {
  // 8193 x 4097 is within the limits, its padded 16384 x 8192 is not. The
  // picture only claims that size: the check comes before any copy.
  Image24 picture(1, 1, 1);
  // Only the size fields claim this; the pixel buffer still holds one pixel. 8193 rounds up to
  // 16384 and 4097 rounds up to 8192.
  picture.width = 8193;
  picture.height = 4097;
  EXPECT_EQ(krv::padToPowersOfTwo(picture), nullptr);

  // A zero-sized picture is refused as well and yields nullptr.
  Image24 empty(0, 0, 1);
  EXPECT_EQ(krv::padToPowersOfTwo(empty), nullptr);
}

// --- Loaders on headless Mesa ----------------------------------------------------

class BitmapStockTest : public BrushGLTest {};

// Each case lists a picture size and the texture size the backdrop loader must give it. Sides that
// are already powers of two stay unchanged.
struct PaddingCase {
  int width, height;                // pixels of the picture file
  int paddedWidth, paddedHeight;    // pixels of the texture
};

class BackdropPadding : public BrushGLTest, public ::testing::WithParamInterface<PaddingCase> {};

TEST_P(BackdropPadding, PicturesArePaddedWithBlackToPowersOfTwo) {
  const PaddingCase c = GetParam();
  const std::string name = file("picture.png").string();
  writeColourPicture(name, c.width, c.height, gradient);

  // bitmapStock() is one shared stock, so the texture must then be found under the file name it
  // was loaded from.
  TextureImage* texture = krv::bitmapStock().loadBackdrop(name);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(krv::bitmapStock().get(name), texture);
  // Backdrops are loaded without mipmaps and without alpha.
  EXPECT_EQ(texture->flags, TEX_NO_MIPMAPS);
  EXPECT_EQ(texture->hasAlpha, 0);
  ASSERT_NE(texture->image24, nullptr);
  EXPECT_EQ(texture->image24->width, c.paddedWidth);
  EXPECT_EQ(texture->image24->height, c.paddedHeight);

  const GLuint gl = texture->glName;
  EXPECT_EQ(levelValue(gl, GL_TEXTURE_WIDTH), c.paddedWidth);
  EXPECT_EQ(levelValue(gl, GL_TEXTURE_HEIGHT), c.paddedHeight);
  // Both axes clamp and minify linearly.
  EXPECT_EQ(parameter(gl, GL_TEXTURE_WRAP_S), GL_CLAMP);
  EXPECT_EQ(parameter(gl, GL_TEXTURE_WRAP_T), GL_CLAMP);
  EXPECT_EQ(parameter(gl, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

  // Texture rows are the picture's rows, top first: the picture in the first
  // rows and columns, black everywhere else.
  const std::vector<uint8_t> rgb = texels(gl, GL_RGB, 3);
  ASSERT_EQ(rgb.size(), size_t(c.paddedWidth) * size_t(c.paddedHeight) * 3);
  for (int y = 0; y < c.paddedHeight; ++y) {
    for (int x = 0; x < c.paddedWidth; ++x) {
      const uint8_t* t = &rgb[(size_t(y) * size_t(c.paddedWidth) + size_t(x)) * 3];
      // gradient is never black, so any black texel must be padding. In the 3x5 case padded to
      // 4x8, column 3 and rows 5 to 7 are black.
      const Rgb want = (x < c.width && y < c.height) ? gradient(x, y) : Rgb{0, 0, 0};
      ASSERT_TRUE(t[0] == want.r && t[1] == want.g && t[2] == want.b)
          << "texel " << x << "," << y << " is " << int(t[0]) << "," << int(t[1]) << "," << int(t[2]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BackdropPadding,
                         ::testing::Values(PaddingCase{800, 600, 1024, 1024}, PaddingCase{512, 512, 512, 512},
                                           PaddingCase{800, 256, 1024, 256}, PaddingCase{1, 1, 1, 1},
                                           PaddingCase{3, 5, 4, 8}),
                         [](const auto& info) {
                           // Names each instance by its picture size, such as 800x600.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(BitmapStockTest, AlphaPictureBecomesAnAlphaTexture) {
  const std::string name = file("mask.png").string();
  // 16 x 8 has power-of-two sides, so the texture keeps the picture's size.
  writeGreyPicture(name, 16, 8, ramp);
  TextureImage* texture = krv::bitmapStock().loadAlpha(name);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->flags, TEX_NO_MIPMAPS | TEX_ALPHA);
  EXPECT_EQ(texture->hasAlpha, 1);
  // The grey picture becomes a one-channel GL_ALPHA texture whose bytes equal ramp exactly.
  EXPECT_EQ(levelValue(texture->glName, GL_TEXTURE_INTERNAL_FORMAT), GL_ALPHA);
  EXPECT_EQ(parameter(texture->glName, GL_TEXTURE_WRAP_S), GL_CLAMP);
  EXPECT_EQ(parameter(texture->glName, GL_TEXTURE_WRAP_T), GL_CLAMP);
  const std::vector<uint8_t> alpha = texels(texture->glName, GL_ALPHA, 1);
  ASSERT_EQ(alpha.size(), 16u * 8u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(alpha[y * 16 + x], ramp(x, y)) << x << "," << y;
  }
}

TEST_F(BitmapStockTest, ColourWithSeparateAlphaBecomesOneTextureUnderItsKey) {
  const std::string colour = file("colour.png").string();
  const std::string alpha = file("alpha.png").string();
  writeColourPicture(colour, 16, 8, gradient);
  writeGreyPicture(alpha, 16, 8, ramp);

  // The texture is stored under the given key, not under either file name.
  TextureImage* texture = krv::bitmapStock().loadWithAlpha("sprite", colour, alpha);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(krv::bitmapStock().get("sprite"), texture);
  EXPECT_EQ(krv::bitmapStock().get(colour), nullptr);
  EXPECT_EQ(texture->flags, TEX_NO_MIPMAPS);
  EXPECT_EQ(texture->hasAlpha, 1);
  ASSERT_NE(texture->image32, nullptr);
  EXPECT_EQ(texture->image32->bgrOrder, 1);  // the colour picture's order, as decoded
  EXPECT_EQ(parameter(texture->glName, GL_TEXTURE_WRAP_S), GL_CLAMP);

  const std::vector<uint8_t> rgba = texels(texture->glName, GL_RGBA, 4);
  ASSERT_EQ(rgba.size(), 16u * 8u * 4u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t* t = &rgba[(y * 16 + x) * 4];
      const Rgb c = gradient(x, y);
      // Each texel takes its colour from the colour picture and its alpha from the grey picture at
      // the same position.
      ASSERT_TRUE(t[0] == c.r && t[1] == c.g && t[2] == c.b && t[3] == ramp(x, y)) << x << "," << y;
    }
  }
}

TEST_F(BitmapStockTest, LoadingANamePresentKeepsTheFirstTexture) {
  const std::string name = file("twice.png").string();
  writeColourPicture(name, 4, 4, gradient);
  TextureImage* first = krv::bitmapStock().loadBackdrop(name);
  ASSERT_NE(first, nullptr);
  // The GL name is kept so the check after the second load can show that no new texture replaced
  // it.
  const GLuint firstName = first->glName;
  // A load under a name already present returns the stored texture and adds nothing.
  EXPECT_EQ(krv::bitmapStock().loadBackdrop(name), first);
  EXPECT_EQ(krv::bitmapStock().size(), 1u);
  EXPECT_EQ(first->glName, firstName);
  EXPECT_TRUE(glIsTexture(firstName));
}

// How a load goes wrong: the files written, then which loader runs.
enum class Loader { kBackdrop, kAlpha, kWithAlpha };
struct FailureCase {
  const char* label;
  Loader loader;
  const char* colour;  // "good", "garbage", "missing", "small" (a smaller good picture)
  const char* alpha;   // the same, for the alpha file of kWithAlpha
};

class LoadFailures : public BrushGLTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Writes a file of the given kind and returns its path. "good" gives an 8 x 8 picture and
  // "small" gives 4 x 4. grey selects a grey picture over a colour one.
  std::string prepare(const std::string& kind, const std::string& base, bool grey) {
    const fs::path path = file(base + ".png");
    if (kind == "good" || kind == "small") {
      const int side = kind == "good" ? 8 : 4;
      if (grey) {
        writeGreyPicture(path, side, side, ramp);
      } else {
        writeColourPicture(path, side, side, gradient);
      }
    } else if (kind == "garbage") {
      // Writes a fixed sixteen-byte file that the loaders must reject as corrupt.
      writeBytes(path, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0xde, 0xad, 0xbe, 0xef, 0, 0, 0, 13});
    }
    return path.string();  // "missing": never written
  }
};

TEST_P(LoadFailures, AddNothingAndLogAnError) {
  const FailureCase c = GetParam();
  // loadAlpha reads a grey picture, so the colour file is written grey for kAlpha.
  const std::string colour = prepare(c.colour, "colour", c.loader == Loader::kAlpha);
  // Loaders other than kWithAlpha have no alpha file, so its path is left unwritten.
  const std::string alpha = prepare(c.alpha ? c.alpha : "missing", "alpha", true);
  LogCapture log;
  TextureImage* texture = nullptr;
  switch (c.loader) {
    case Loader::kBackdrop: texture = krv::bitmapStock().loadBackdrop(colour); break;
    case Loader::kAlpha: texture = krv::bitmapStock().loadAlpha(colour); break;
    case Loader::kWithAlpha: texture = krv::bitmapStock().loadWithAlpha("key", colour, alpha); break;
  }
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(krv::bitmapStock().size(), 0u);
  // Each failure must log exactly one error, neither silence nor one error per failed step.
  EXPECT_EQ(log.errors().size(), 1u) << ::testing::PrintToString(log.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailures,
    ::testing::Values(FailureCase{"BackdropMissing", Loader::kBackdrop, "missing", nullptr},
                      FailureCase{"BackdropCorrupt", Loader::kBackdrop, "garbage", nullptr},
                      FailureCase{"AlphaMissing", Loader::kAlpha, "missing", nullptr},
                      FailureCase{"AlphaCorrupt", Loader::kAlpha, "garbage", nullptr},
                      FailureCase{"SizesDiffer", Loader::kWithAlpha, "good", "small"},
                      FailureCase{"ColourMissing", Loader::kWithAlpha, "missing", "good"},
                      FailureCase{"AlphaFileCorrupt", Loader::kWithAlpha, "good", "garbage"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(BitmapStockTest, TruncatedAndCorruptedPicturesNeverCrashTheLoaders) {
  const fs::path good = file("good.png");
  writeColourPicture(good, 16, 16, gradient);
  const std::vector<uint8_t> bytes = readBytes(good);
  ASSERT_GT(bytes.size(), 8u);
  const std::string bad = file("bad.png").string();

  // Every proper prefix: the loaders either refuse it or produce a complete
  // texture; whatever they return is what the stock holds.
  for (size_t n = 0; n < bytes.size(); ++n) {
    writeBytes(bad, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)));
    TextureImage* backdrop = krv::bitmapStock().loadBackdrop(bad);
    // Either the load returned null and the name is absent, or it returned the texture the stock
    // now holds.
    EXPECT_EQ(krv::bitmapStock().get(bad), backdrop) << "prefix of " << n << " bytes";
    // The name is released every round: a name left in the stock would make the next load return
    // the earlier texture instead of reading the new bytes.
    krv::bitmapStock().release(bad);
    TextureImage* alpha = krv::bitmapStock().loadAlpha(bad);
    EXPECT_EQ(krv::bitmapStock().get(bad), alpha) << "prefix of " << n << " bytes";
    krv::bitmapStock().release(bad);
  }
  // Each byte in turn inverted.
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<uint8_t> corrupted = bytes;
    // Inverting flips all eight bits of the byte, so every position gets a value other than its
    // own.
    corrupted[i] = uint8_t(~corrupted[i]);
    writeBytes(bad, corrupted);
    TextureImage* backdrop = krv::bitmapStock().loadBackdrop(bad);
    EXPECT_EQ(krv::bitmapStock().get(bad), backdrop) << "byte " << i << " inverted";
    krv::bitmapStock().release(bad);
  }
}

TEST_F(BitmapStockTest, EventsLoadAndReleasePictures) {
  const std::string backdrop = file("back.png").string();
  const std::string alpha = file("mask.png").string();
  writeColourPicture(backdrop, 8, 8, gradient);
  writeGreyPicture(alpha, 8, 8, ramp);

  krv::TimeLine line;
  // Each event receives the line and a show time, and the test relies on these events firing from
  // the line.
  new krv::EvtLoadBitmapBackdrop(line, 1.0f, backdrop);
  new krv::EvtLoadBitmapAlpha(line, 1.0f, alpha);
  new krv::EvtUnloadBitmap(line, 2.0f, backdrop);
  // Unloading a name that was never loaded must leave the stock as it is.
  new krv::EvtUnloadBitmap(line, 2.0f, "never loaded");
  // The line is rewound before the first advance.
  line.rewind();

  // At 0.5 no event is due yet, so nothing is loaded.
  line.advance(0.5f);
  EXPECT_EQ(krv::bitmapStock().size(), 0u);
  // Advancing to exactly 1.0 fires both loads due at 1.0.
  line.advance(1.0f);
  ASSERT_NE(krv::bitmapStock().get(backdrop), nullptr);
  ASSERT_NE(krv::bitmapStock().get(alpha), nullptr);
  EXPECT_EQ(krv::bitmapStock().get(backdrop)->flags, TEX_NO_MIPMAPS);
  EXPECT_EQ(krv::bitmapStock().get(alpha)->flags, TEX_NO_MIPMAPS | TEX_ALPHA);
  // At 2.0 only the backdrop is released; no unload was scheduled for the alpha picture, so it
  // stays.
  line.advance(2.0f);
  EXPECT_EQ(krv::bitmapStock().get(backdrop), nullptr);
  EXPECT_NE(krv::bitmapStock().get(alpha), nullptr);
  // No events remain pending: all four have fired, including the unload of the absent name.
  EXPECT_EQ(line.pending(), 0u);
}

}  // namespace
