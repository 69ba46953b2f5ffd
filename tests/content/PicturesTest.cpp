// Every generated picture decodes with FreeImage at the size the engine
// expects and with the right depth; a few pictures are checked for the
// property their brush relies on.

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <memory>
#include <string>

#include "content/ContentCatalog.h"

namespace {

// Holds what decode() read from one picture; every field stays at its default, with width and
// height zero, when the bytes are not a format FreeImage recognises or fail to load.
struct Decoded {
  unsigned width = 0;
  unsigned height = 0;
  unsigned bpp = 0;
  FREE_IMAGE_COLOR_TYPE colour = FIC_RGB;
  std::vector<uint8_t> grey;  // top row first, for 8-bit pictures

  // Row-major lookup with row 0 at the top; only valid for 8-bit pictures, since grey is filled
  // for no other depth, and only for x below width and y below height.
  uint8_t at(unsigned x, unsigned y) const { return grey[y * width + x]; }
};

// Initialises and shuts down FreeImage around each call, and detects the format from the bytes
// themselves rather than from the path's extension.
Decoded decode(const content::Bytes& bytes) {
  FreeImage_Initialise(FALSE);
  Decoded d;
  // FreeImage_OpenMemory takes a non-const pointer; the stream is only read here, so the cast
  // leaves the catalog's bytes unchanged.
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
  FIBITMAP* bitmap = format == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(format, memory, 0);
  if (bitmap) {
    d.width = FreeImage_GetWidth(bitmap);
    d.height = FreeImage_GetHeight(bitmap);
    d.bpp = FreeImage_GetBPP(bitmap);
    d.colour = FreeImage_GetColorType(bitmap);
    if (d.bpp == 8)
      for (unsigned y = 0; y < d.height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(d.height - 1 - y));
        // Copies exactly width bytes per row, dropping any padding FreeImage adds to the end of
        // each scan line.
        d.grey.insert(d.grey.end(), row, row + d.width);
      }
    FreeImage_Unload(bitmap);
  }
  FreeImage_CloseMemory(memory);
  FreeImage_DeInitialise();
  return d;
}

// Builds the catalog item with default options; an unknown path records a failure and returns no
// bytes, which decode() turns into a zero-sized picture.
content::Bytes make(const std::string& path) {
  for (const content::ContentItem& item : content::contentCatalog())
    if (item.path == path) return item.make({});
  ADD_FAILURE() << "no item " << path;
  return {};
}

Decoded decodeItem(const std::string& path) { return decode(make(path)); }

TEST(Pictures, EveryPictureHasItsSizeAndDepth) {
  struct Expected {
    const char* path;
    unsigned width;
    unsigned height;
    bool alpha;  // an 8-bit greyscale picture
  };
  const Expected table[] = {
      // Backdrops at the screen's size; the loader pads them.
      {"demo/loading.jpg", 800, 600, false},
      {"demo/Windrose.jpg", 800, 600, false},
      {"demo/backs/1.jpg", 800, 600, false},
      {"demo/backs/biglogo.jpg", 800, 600, false},
      {"demo/frontdrop.jpg", 800, 600, false},
      // Pictures shown at their own size or stretched: powers of two.
      {"demo/fil1.png", 32, 512, true},
      {"demo/fil2.png", 32, 512, true},
      {"demo/fil3.png", 32, 512, true},
      {"demo/velic.jpg", 512, 512, false},
      {"demo/velic_a.jpg", 512, 512, true},
      {"demo/greetings.jpg", 512, 512, true},
      {"demo/cite-alpha.png", 1024, 256, true},
      {"data/Flare-Glow.PNG", 256, 256, true},
      {"data/Flare-CircleEvenCenter.PNG", 128, 128, true},
      {"data/Flare-CircleBrightCenter.PNG", 128, 128, true},
      {"data/Flare-CircleDimCenter.PNG", 128, 128, true},
      {"data/Flare-Ring.PNG", 128, 128, true},
  };
  // Counting both picture kinds in the catalog makes a picture with no row in the table fail here
  // instead of going unchecked.
  size_t pictures = 0;
  for (const content::ContentItem& item : content::contentCatalog())
    if (item.kind == content::ContentKind::ColourPicture || item.kind == content::ContentKind::AlphaPicture) ++pictures;
  EXPECT_EQ(pictures, std::size(table));
  for (const Expected& e : table) {
    SCOPED_TRACE(e.path);
    const Decoded d = decodeItem(e.path);
    EXPECT_EQ(d.width, e.width);
    EXPECT_EQ(d.height, e.height);
    // Greyscale pictures must decode to 8 bits per pixel and the rest to 24, so an accidental
    // alpha channel or palette shows up as a depth mismatch.
    EXPECT_EQ(d.bpp, e.alpha ? 8u : 24u);
    if (e.alpha) {
      // FIC_MINISBLACK means an identity greyscale palette with 0 as black, so the stored bytes
      // can be read directly as intensities.
      EXPECT_EQ(d.colour, FIC_MINISBLACK);
    }
  }
}

TEST(Pictures, FrontdropDarkensTheEdgesAndLeavesTheMiddle) {
  // The darkening brush multiplies the frame by one minus the picture: white
  // turns black, black leaves it. Read through a greyscale decode of the JPEG.
  content::Bytes bytes = make("demo/frontdrop.jpg");
  FreeImage_Initialise(FALSE);
  FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
  FIBITMAP* colour = FreeImage_LoadFromMemory(FIF_JPEG, memory, 0);
  ASSERT_NE(colour, nullptr);
  FIBITMAP* grey = FreeImage_ConvertToGreyscale(colour);
  // Same bottom-up flip as decode(), with 599 as the last row of the 800 by 600 frontdrop.
  const auto at = [&](int x, int y) { return FreeImage_GetScanLine(grey, 599 - y)[x]; };
  EXPECT_GT(at(2, 2), 240);
  EXPECT_GT(at(400, 3), 240);
  EXPECT_GT(at(3, 300), 240);
  EXPECT_LT(at(400, 300), 8);
  EXPECT_LT(at(200, 150), 8);
  FreeImage_Unload(grey);
  FreeImage_Unload(colour);
  FreeImage_CloseMemory(memory);
  FreeImage_DeInitialise();
}

TEST(Pictures, SkylineIsASolidCityUnderAnEmptySky) {
  const Decoded d = decodeItem("demo/cite-alpha.png");
  for (unsigned x = 0; x < d.width; ++x) {
    // Top row fully transparent and bottom row fully opaque across the whole width.
    EXPECT_EQ(d.at(x, 0), 0) << "sky at " << x;
    EXPECT_EQ(d.at(x, d.height - 1), 255) << "ground at " << x;
  }
}

TEST(Pictures, FlaresFadeToNothingBeforeTheirBorder) {
  for (const char* path : {"data/Flare-Glow.PNG", "data/Flare-CircleEvenCenter.PNG", "data/Flare-CircleBrightCenter.PNG",
                           "data/Flare-CircleDimCenter.PNG", "data/Flare-Ring.PNG"}) {
    SCOPED_TRACE(path);
    const Decoded d = decodeItem(path);
    // Largest value on any of the four edges; walking all four with one index over width relies on
    // the flares being square.
    unsigned border = 0;
    for (unsigned i = 0; i < d.width; ++i)
      border = std::max({border, unsigned{d.at(i, 0)}, unsigned{d.at(i, d.height - 1)}, unsigned{d.at(0, i)},
                         unsigned{d.at(d.width - 1, i)}});
    EXPECT_EQ(border, 0u);
    unsigned peak = 0;
    for (uint8_t v : d.grey) peak = std::max(peak, unsigned{v});
    // A peak above 100 rules out a picture that passes the border check only because it is blank.
    EXPECT_GT(peak, 100u);
  }
}

TEST(Pictures, FilmStripsRepeatSeamlesslyAndHaveHoles) {
  // The sample brushes scroll the strips by whole picture heights.
  for (const char* path : {"demo/fil1.png", "demo/fil2.png", "demo/fil3.png"}) {
    SCOPED_TRACE(path);
    const Decoded d = decodeItem(path);
    int seam = 0;
    int inside = 0;
    for (unsigned x = 0; x < d.width; ++x) {
      // seam compares the last row with the first, which meet when the strip repeats; inside is
      // the largest step between two neighbouring middle rows, so the seam may be as rough as the
      // picture itself or up to 40, whichever is larger.
      seam = std::max(seam, std::abs(int{d.at(x, 0)} - int{d.at(x, d.height - 1)}));
      inside = std::max(inside, std::abs(int{d.at(x, d.height / 2)} - int{d.at(x, d.height / 2 - 1)}));
    }
    EXPECT_LE(seam, std::max(inside, 40));
    unsigned holes = 0;
    // Counts dark pixels in column 2 near the left edge; a 512-row strip needs more than 51 of
    // them.
    for (unsigned y = 0; y < d.height; ++y) holes += d.at(2, y) < 40 ? 1 : 0;
    EXPECT_GT(holes, d.height / 10);
  }
}

}  // namespace
