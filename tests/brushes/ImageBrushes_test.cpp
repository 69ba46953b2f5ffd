// The picture and rectangle brushes on headless Mesa, by the pixels and
// stencil values they leave: placement at one texel per pixel, blending and
// destination alpha, the darkening frontdrop, the stencil shape, alignment,
// the texture offset, the visible flag, a missing picture, and the frame
// state that every brush must leave as it found it.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brushes/BitmapBrush.h"
#include "brushes/BrushAlphaToStencil.h"
#include "brushes/BrushBackdrop.h"
#include "brushes/BrushEnvelopeValue.h"
#include "brushes/BrushFlat.h"
#include "brushes/BrushFrontdrop.h"
#include "brushes/SampleBrush.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "show/ActiveBrushes.h"
#include "show/BitmapEvents.h"
#include "show/BitmapStock.h"
#include "show/Events.h"
#include "show/TimeLine.h"
#include "tests/brushes/BrushTestSupport.h"
#include "tests/support/RecordingGL.h"

namespace {

using namespace brushtest;

constexpr int kTolerance = 2;  // colour units of filtering and blending rounding

// Sets a channel to a constant (one key at time 0, held at both ends).
void setChannel(krv::Brush& brush, int channel, float value) { brush.channels[channel].addKey(0.0f, value); }

void setColour(krv::Brush& brush, float r, float g, float b, float a) {
  setChannel(brush, 4, r);
  setChannel(brush, 5, g);
  setChannel(brush, 6, b);
  setChannel(brush, 7, a);
}

// Whether every pixel of the frame still has colour `c`.
::testing::AssertionResult frameIs(const Rgba& c) {
  const std::vector<uint8_t> frame = colourBlock(0, 0, kWidth, kHeight);
  for (size_t i = 0; i < frame.size(); i += 4) {
    const Rgba p{frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
    if (!near(p, c, 0)) {
      const size_t pixel = i / 4;
      return ::testing::AssertionFailure() << "pixel " << pixel % kWidth << "," << pixel / kWidth << " is " << p;
    }
  }
  return ::testing::AssertionSuccess();
}

class ImageBrushTest : public BrushGLTest {
 protected:
  // A colour picture loaded as a backdrop texture under its file name.
  std::string colourPicture(const std::string& base, int width, int height, const ColourPattern& pattern) {
    const std::string name = file(base + ".png").string();
    writeColourPicture(name, width, height, pattern);
    EXPECT_NE(krv::bitmapStock().loadBackdrop(name), nullptr);
    return name;
  }
  // One colour over the whole screen. Smaller pictures would not do for the
  // full-screen brushes: clamped texture coordinates beyond the picture
  // filter in the texture's border colour.
  std::string screenPicture(const std::string& base, Rgb colour) {
    return colourPicture(base, kWidth, kHeight, [colour](int, int) { return colour; });
  }
};

// --- Backdrop ------------------------------------------------------------------

TEST_F(ImageBrushTest, BackdropShowsThePictureAtOneTexelPerPixelFromTheTopLeft) {
  // 800x600, padded to 1024x1024 with black; every texel differs, and the
  // last column is bright so that black padding filtered in would show.
  auto pattern = [](int x, int y) { return Rgb{uint8_t(x * 255 / 799), uint8_t(y * 255 / 599), 200}; };
  const std::string name = colourPicture("back", 800, 600, pattern);
  krv::BrushBackdrop brush(name);
  brush.render(0.0f);

  auto expected = [&](int x, int yFromTop) {
    const Rgb c = pattern(x, yFromTop);
    return Rgba{c.r, c.g, c.b, 0};  // the brush's colour has alpha 0
  };
  // Screen rows count from the bottom, picture rows from the top.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}}) {
    EXPECT_TRUE(near(pixelAt(x, kHeight - 1 - y), expected(x, y), kTolerance)) << "picture pixel " << x << "," << y
                                                                              << " shows " << pixelAt(x, kHeight - 1 - y);
  }
  const std::vector<uint8_t> lastColumn = colourBlock(kWidth - 1, 0, 1, kHeight);
  for (int row = 0; row < kHeight; ++row) {
    const Rgba p{lastColumn[row * 4], lastColumn[row * 4 + 1], lastColumn[row * 4 + 2], lastColumn[row * 4 + 3]};
    ASSERT_TRUE(near(p, expected(799, kHeight - 1 - row), kTolerance)) << "row " << row << " shows " << p;
  }
}

TEST_F(ImageBrushTest, BackdropOfAWidePictureShowsOnlyItsLeftColumns) {
  // Columns from 800 on are red; none of them may reach the screen.
  const std::string name = colourPicture("wide", 1024, 600, [](int x, int) {
    return x < kWidth ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
  });
  krv::BrushBackdrop brush(name);
  brush.render(0.0f);
  EXPECT_TRUE(frameIs(Rgba{0, 255, 0, 0}));
}

TEST_F(ImageBrushTest, BackdropOverwritesTheFrameWhateverTheDepthBufferHolds) {
  const std::string name = screenPicture("green", {0, 255, 0});
  glClearDepth(0.0);
  glClear(GL_DEPTH_BUFFER_BIT);  // nothing would pass a depth test now
  glClearDepth(1.0);
  krv::BrushBackdrop brush(name);
  setColour(brush, 1.0f, 0.5f, 1.0f, 1.0f);  // tinted; alpha is ignored
  brush.render(0.0f);
  EXPECT_TRUE(near(pixelAt(10, 10), Rgba{0, 128, 0, 0}, 1)) << pixelAt(10, 10);
  EXPECT_TRUE(near(pixelAt(790, 590), Rgba{0, 128, 0, 0}, 1)) << pixelAt(790, 590);
}

struct DestinationAlphaCase {
  const char* label;
  bool flag;
  Rgba left;   // where the frame's alpha was 1
  Rgba right;  // where it was 0
};

class BackdropDestinationAlpha : public ImageBrushTest, public ::testing::WithParamInterface<DestinationAlphaCase> {};

TEST_P(BackdropDestinationAlpha, DrawsOnlyWhereTheFrameAlphaIsOne) {
  const DestinationAlphaCase c = GetParam();
  const std::string name = screenPicture("green", {0, 255, 0});
  resetFrame(0.0f, 0.0f, 1.0f, 0.0f);  // blue, alpha 0
  krv::BrushFlat opaqueLeft;            // red, alpha 1, over the left half
  setChannel(opaqueLeft, 0, -0.5f);
  setChannel(opaqueLeft, 2, 1.0f);
  setChannel(opaqueLeft, 3, 2.0f);
  setColour(opaqueLeft, 1.0f, 0.0f, 0.0f, 1.0f);
  opaqueLeft.render(0.0f);
  ASSERT_EQ(pixelAt(100, 300), (Rgba{255, 0, 0, 255}));

  krv::BrushBackdrop brush(name, c.flag);
  brush.render(0.0f);
  for (int x : {0, 100, 399}) EXPECT_EQ(pixelAt(x, 300), c.left) << "x " << x;
  for (int x : {400, 700, 799}) EXPECT_EQ(pixelAt(x, 300), c.right) << "x " << x;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackdropDestinationAlpha,
    ::testing::Values(DestinationAlphaCase{"WithFlag", true, {0, 255, 0, 255}, {0, 0, 255, 0}},
                      DestinationAlphaCase{"WithoutFlag", false, {0, 255, 0, 0}, {0, 255, 0, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Frontdrop -----------------------------------------------------------------

struct FrontdropCase {
  const char* label;
  Rgb picture;
  Rgba result;  // over a frame of (200, 100, 50, 255)
};

class Frontdrop : public ImageBrushTest, public ::testing::WithParamInterface<FrontdropCase> {};

TEST_P(Frontdrop, MultipliesTheFrameByTheInversePicture) {
  const FrontdropCase c = GetParam();
  const std::string name = screenPicture("front", c.picture);
  resetFrame(200.0f / 255.0f, 100.0f / 255.0f, 50.0f / 255.0f, 1.0f);
  krv::BrushFrontdrop brush(name);
  brush.render(0.0f);
  EXPECT_TRUE(frameIs(c.result));
}

INSTANTIATE_TEST_SUITE_P(Cases, Frontdrop,
                         ::testing::Values(FrontdropCase{"WhiteGivesBlack", {255, 255, 255}, {0, 0, 0, 255}},
                                           FrontdropCase{"BlackChangesNothing", {0, 0, 0}, {200, 100, 50, 255}}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Alpha to stencil ----------------------------------------------------------

TEST_F(ImageBrushTest, AlphaToStencilMarksExactlyThePixelsWithAlphaAboveZero) {
  // 64x32 checker of 8x8 blocks, alternately 0 and small-to-large alphas
  // (1/255 included), placed with its bottom-left corner at pixel (200, 150).
  constexpr int w = 64, h = 32, left = 200, bottom = 150, margin = 4;
  auto alphaAt = [](int x, int y) { return uint8_t((x / 8 + y / 8) % 2 ? 1 + x * 3 : 0); };
  const std::string name = file("shape.png").string();
  writeGreyPicture(name, w, h, alphaAt);
  ASSERT_NE(krv::bitmapStock().loadAlpha(name), nullptr);

  resetFrame(10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 40.0f / 255.0f);
  krv::BrushAlphaToStencil brush(name);
  setChannel(brush, 0, -0.5f);
  setChannel(brush, 1, -0.5f);
  brush.render(0.0f);

  const int bw = w + 2 * margin, bh = h + 2 * margin;
  const std::vector<uint8_t> stencil = stencilBlock(left - margin, bottom - margin, bw, bh);
  for (int row = 0; row < bh; ++row) {
    for (int col = 0; col < bw; ++col) {
      const int x = col - margin;                // picture column
      const int y = h - 1 - (row - margin);      // picture row, from the top
      const bool inside = x >= 0 && x < w && y >= 0 && y < h;
      const uint8_t want = inside && alphaAt(x, y) > 0 ? 1 : 0;
      ASSERT_EQ(stencil[row * bw + col], want) << "screen pixel " << left - margin + col << ","
                                               << bottom - margin + row;
    }
  }
  EXPECT_TRUE(frameIs(Rgba{10, 20, 30, 40}));
}

// --- Flat ----------------------------------------------------------------------

struct FlatCase {
  const char* label;
  float alpha;
  Rgba centre;       // over a blue frame
  size_t blendEnables;
};

class Flat : public ImageBrushTest, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(Flat, BlendsByItsOpacity) {
  const FlatCase c = GetParam();
  resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
  krv::BrushFlat brush;
  setChannel(brush, 2, 1.0f);
  setChannel(brush, 3, 1.0f);
  setColour(brush, 1.0f, 0.0f, 0.0f, c.alpha);
  RecordingGL recording({"glEnable"}, true);
  brush.render(0.0f);
  size_t blendEnables = 0;
  for (const GLCall& call : recording.callsTo("glEnable")) blendEnables += call.args[0] == GL_BLEND ? 1 : 0;
  EXPECT_EQ(blendEnables, c.blendEnables);

  EXPECT_TRUE(near(pixelAt(400, 300), c.centre, 1)) << pixelAt(400, 300);
  // A rectangle 1 x 1 in screen units: 400 x 300 pixels around the centre.
  EXPECT_TRUE(near(pixelAt(200, 150), c.centre, 1)) << pixelAt(200, 150);
  EXPECT_TRUE(near(pixelAt(599, 449), c.centre, 1)) << pixelAt(599, 449);
  EXPECT_EQ(pixelAt(199, 150), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(600, 449), (Rgba{0, 0, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Flat,
                         ::testing::Values(FlatCase{"Opaque", 1.0f, {255, 0, 0, 255}, 0},
                                           FlatCase{"Half", 0.5f, {128, 0, 128, 191}, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ImageBrushTest, BrushesWithoutKeysShowNothingOfSizeZero) {
  resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
  krv::BrushFlat flat;
  flat.render(0.0f);
  const std::string name = screenPicture("red", {255, 0, 0});
  krv::SampleBrush sample(name);
  sample.render(0.0f);
  EXPECT_TRUE(frameIs(Rgba{0, 0, 255, 255}));
}

// --- Bitmap brush --------------------------------------------------------------

struct AlignmentCase {
  const char* label;
  int32_t horizontal, vertical;
  float anchorX, anchorY;         // screen units
  int left, bottom;               // pixels of the expected picture position
};

class BitmapAlignment : public ImageBrushTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(BitmapAlignment, PlacesThePictureAtItsPixelSizeByTheAnchor) {
  const AlignmentCase c = GetParam();
  // 64x32: top half red, bottom half green.
  const std::string name = colourPicture("sprite", 64, 32, [](int, int y) {
    return y < 16 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
  });
  resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
  krv::BitmapBrush brush(name);
  brush.horizontalAlignment = c.horizontal;
  brush.verticalAlignment = c.vertical;
  setChannel(brush, 0, c.anchorX);
  setChannel(brush, 1, c.anchorY);
  brush.render(0.0f);

  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  const int right = c.left + 64, top = c.bottom + 32;
  EXPECT_EQ(pixelAt(c.left, c.bottom), green);
  EXPECT_EQ(pixelAt(right - 1, c.bottom), green);
  EXPECT_EQ(pixelAt(c.left, top - 1), red);
  EXPECT_EQ(pixelAt(right - 1, top - 1), red);
  EXPECT_EQ(pixelAt(c.left - 1, c.bottom), blue);
  EXPECT_EQ(pixelAt(right, c.bottom), blue);
  EXPECT_EQ(pixelAt(c.left, c.bottom - 1), blue);
  EXPECT_EQ(pixelAt(c.left, top), blue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapAlignment,
    ::testing::Values(
        AlignmentCase{"DefaultBottomLeftAtAnchor", krv::BitmapBrush::kAlignLeft, krv::BitmapBrush::kAlignBottom,
                      0.0f, 0.0f, 400, 300},
        AlignmentCase{"CentredOnAnchor", krv::BitmapBrush::kAlignCentre, krv::BitmapBrush::kAlignMiddle, 0.0f, 0.0f,
                      368, 284},
        AlignmentCase{"TopRightAtAnchor", krv::BitmapBrush::kAlignRight, krv::BitmapBrush::kAlignTop, 0.0f, 0.0f,
                      336, 268},
        AlignmentCase{"DefaultAtAnOffAnchor", krv::BitmapBrush::kAlignLeft, krv::BitmapBrush::kAlignBottom, -0.5f,
                      0.5f, 200, 450}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ImageBrushTest, BitmapBrushDefaultsAreLeftAndBottom) {
  krv::BitmapBrush brush;
  EXPECT_EQ(brush.horizontalAlignment, krv::BitmapBrush::kAlignLeft);
  EXPECT_EQ(brush.verticalAlignment, krv::BitmapBrush::kAlignBottom);
}

TEST_F(ImageBrushTest, BitmapBrushBlendsAPictureWithAlpha) {
  // Left half transparent, right half opaque white.
  const std::string colour = file("white.png").string();
  const std::string alpha = file("half.png").string();
  writeColourPicture(colour, 64, 64, [](int, int) { return Rgb{255, 255, 255}; });
  writeGreyPicture(alpha, 64, 64, [](int x, int) { return uint8_t(x < 32 ? 0 : 255); });
  ASSERT_NE(krv::bitmapStock().loadWithAlpha("sprite", colour, alpha), nullptr);
  resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
  krv::BitmapBrush brush("sprite");
  brush.render(0.0f);  // bottom-left at (400, 300)
  EXPECT_EQ(pixelAt(410, 330), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(450, 330), (Rgba{255, 255, 255, 255}));
}

// --- Sample brush --------------------------------------------------------------

struct SampleCase {
  const char* label;
  float offset;
  Rgba at525, at375, at225;  // pixels at x 400 and those heights
};

class Sample : public ImageBrushTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(Sample, StretchesThePictureWithAVerticalOffset) {
  const SampleCase c = GetParam();
  const std::string name = colourPicture("halves", 64, 64, [](int, int y) {
    return y < 32 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
  });
  krv::SampleBrush brush(name);
  brush.textureOffset = c.offset;
  setChannel(brush, 2, 2.0f);  // the whole screen
  setChannel(brush, 3, 2.0f);
  brush.render(0.0f);
  EXPECT_EQ(pixelAt(400, 525), c.at525);
  EXPECT_EQ(pixelAt(400, 375), c.at375);
  EXPECT_EQ(pixelAt(400, 225), c.at225);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sample,
    ::testing::Values(SampleCase{"NoOffset", 0.0f, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}},
                      SampleCase{"QuarterOffset", 0.25f, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}},
                      // The strip scrolls on past whole heights: it repeats.
                      SampleCase{"WholeHeightOffset", 1.0f, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}},
                      SampleCase{"OffsetPastOne", 1.25f, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Visible flag, missing pictures, frame state --------------------------------

TEST_F(ImageBrushTest, HiddenBrushesDrawNothing) {
  const std::string name = screenPicture("red", {255, 0, 0});
  resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
  krv::BrushBackdrop backdrop(name);
  backdrop.visible = false;
  backdrop.render(0.0f);
  krv::BitmapBrush bitmap(name);
  bitmap.visible = false;
  bitmap.render(0.0f);
  EXPECT_TRUE(frameIs(Rgba{0, 0, 255, 255}));
  backdrop.visible = true;
  backdrop.render(1.0f);
  EXPECT_EQ(pixelAt(400, 300), (Rgba{255, 0, 0, 0}));
}

// Every picture brush, made for a picture name.
struct BrushMaker {
  const char* label;
  std::function<std::unique_ptr<krv::Brush>(const std::string& picture)> make;
};

std::vector<BrushMaker> everyBrush() {
  auto sized = [](krv::Brush& b) {
    setChannel(b, 2, 1.0f);
    setChannel(b, 3, 1.0f);
    setChannel(b, 7, 0.5f);
  };
  return {
      {"BitmapBrush", [](const std::string& p) { return std::make_unique<krv::BitmapBrush>(p); }},
      {"BitmapBrushTranslucent",
       [](const std::string& p) {
         auto b = std::make_unique<krv::BitmapBrush>(p);
         setChannel(*b, 7, 0.5f);
         return b;
       }},
      {"BrushBackdrop", [](const std::string& p) { return std::make_unique<krv::BrushBackdrop>(p); }},
      {"BrushBackdropDestinationAlpha",
       [](const std::string& p) { return std::make_unique<krv::BrushBackdrop>(p, true); }},
      {"BrushFrontdrop", [](const std::string& p) { return std::make_unique<krv::BrushFrontdrop>(p); }},
      {"BrushAlphaToStencil", [](const std::string& p) { return std::make_unique<krv::BrushAlphaToStencil>(p); }},
      {"SampleBrush",
       [sized](const std::string& p) {
         auto b = std::make_unique<krv::SampleBrush>(p);
         sized(*b);
         return b;
       }},
      {"BrushFlat",
       [sized](const std::string&) {
         auto b = std::make_unique<krv::BrushFlat>();
         sized(*b);
         return b;
       }},
  };
}

TEST_F(ImageBrushTest, EveryBrushLeavesTheFrameStateAsItFoundIt) {
  const std::string name = screenPicture("red", {255, 0, 0});
  for (const BrushMaker& maker : everyBrush()) {
    resetFrame();
    const FrameState before = captureFrameState();
    std::unique_ptr<krv::Brush> brush = maker.make(name);
    brush->render(0.0f);
    EXPECT_EQ(captureFrameState(), before) << maker.label;
    // And the state cache believes what OpenGL has.
    const FrameState after = captureFrameState();
    const RenderStateCache& cache = *renderStateCache;
    EXPECT_EQ(cache.blend(), after.blend == GL_TRUE) << maker.label;
    EXPECT_EQ(cache.depthTest(), after.depthTest == GL_TRUE) << maker.label;
    EXPECT_EQ(cache.depthMask(), after.depthWrite == GL_TRUE) << maker.label;
    EXPECT_EQ(cache.alphaTest(), after.alphaTest == GL_TRUE) << maker.label;
    EXPECT_EQ(cache.stencilTest(), after.stencilTest == GL_TRUE) << maker.label;
    EXPECT_EQ(GLint(cache.depthFunc()), after.depthFunc) << maker.label;
    EXPECT_EQ(GLint(cache.frontFace()), after.frontFace) << maker.label;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << maker.label;
  }
}

// The state entry points that brushes and the frame reset call.
const std::initializer_list<std::string_view> kStateCalls = {
    "glEnable",      "glDisable",   "glBlendFunc", "glBlendEquation", "glBlendEquationEXT", "glDepthFunc",
    "glDepthMask",   "glStencilFunc", "glStencilOp", "glStencilMask",  "glAlphaFunc",        "glColorMask",
    "glCullFace",    "glFrontFace", "glMatrixMode", "glBindTexture", "glActiveTextureARB", "glClientActiveTextureARB"};

// The calls in `calls` from `first` on that set a state to the value it
// already had, `state` holding what earlier calls set (keyed by entry point,
// and by capability for glEnable and glDisable; the texture calls are keyed
// by the active unit).
size_t redundantCalls(const std::vector<GLCall>& calls, size_t first,
                      std::map<std::string, std::vector<double>>& state) {
  size_t redundant = 0;
  double unit = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const GLCall& call = calls[i];
    std::string key = call.name;
    std::vector<double> value = call.args;
    if (call.name == "glEnable" || call.name == "glDisable") {
      key = "cap " + std::to_string(call.args[0]) + " unit " + std::to_string(unit);
      value = {call.name == "glEnable" ? 1.0 : 0.0};
    } else if (call.name == "glBindTexture") {
      key += " unit " + std::to_string(unit);
    } else if (call.name == "glActiveTextureARB") {
      unit = call.args[0];
    }
    auto found = state.find(key);
    if (i >= first && found != state.end() && found->second == value) ++redundant;
    state[key] = value;
  }
  return redundant;
}

// A frame as the frame loop draws it: the full frame state sent again (the
// cache forgets what it believed), then every brush. The brushes' state calls
// all go through the cache, which sends none that repeats the state.
TEST_F(ImageBrushTest, AFrameOfEveryBrushSendsOnlyStateChanges) {
  const std::string name = screenPicture("red", {255, 0, 0});
  std::vector<std::unique_ptr<krv::Brush>> brushes;
  for (const BrushMaker& maker : everyBrush()) brushes.push_back(maker.make(name));
  RecordingGL gl(kStateCalls, true);
  size_t frameCalls = 0, brushCalls = 0, redundant = 0;
  uint32_t cacheCalls = 0;
  // The second frame is the one counted: the first fills the texture
  // bindings and the stock's pictures.
  for (int frame = 0; frame < 2; ++frame) {
    gl.clear();
    renderStateCache->resetGLCallCount();
    krv::resetFrameState();
    const size_t resetCalls = gl.calls().size();
    for (const auto& brush : brushes) brush->render(0.0f);
    frameCalls = gl.calls().size();
    brushCalls = frameCalls - resetCalls;
    // What the frame reset sent is what the brushes start from; what the
    // cache forgot (the functions) is sent again at its first use.
    std::map<std::string, std::vector<double>> state;
    redundant = redundantCalls(gl.calls(), resetCalls, state);
    cacheCalls = renderStateCache->glCallCount();
  }
  std::printf("one frame of %zu brushes: %zu state calls (%zu by the brushes), %zu of them redundant; "
              "%u calls counted by the state cache\n",
              brushes.size(), frameCalls, brushCalls, redundant, cacheCalls);
  RecordProperty("stateCallsPerFrame", std::to_string(frameCalls));
  RecordProperty("redundantStateCalls", std::to_string(redundant));
  EXPECT_EQ(redundant, 0u);
  EXPECT_EQ(cacheCalls, frameCalls) << "state calls that bypass the render state cache";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImageBrushTest, APictureMissingFromTheStockDrawsNothingAndIsLoggedOnce) {
  for (const BrushMaker& maker : everyBrush()) {
    if (std::string(maker.label) == "BrushFlat") continue;  // wants no picture
    resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
    const FrameState before = captureFrameState();
    LogCapture log;
    std::unique_ptr<krv::Brush> brush = maker.make("absent.png");
    brush->render(0.0f);
    brush->render(0.5f);
    EXPECT_TRUE(frameIs(Rgba{0, 0, 255, 255})) << maker.label;
    EXPECT_EQ(stencilBlock(400, 300, 1, 1)[0], 0) << maker.label;
    EXPECT_EQ(captureFrameState(), before) << maker.label;
    EXPECT_EQ(log.errors().size(), 1u) << maker.label << ": " << ::testing::PrintToString(log.lines);
  }
}

TEST_F(ImageBrushTest, ABrushWhosePictureFailedToLoadOrWasReleasedDrawsNothing) {
  // The entry's road: a load event, a brush activated through the timeline,
  // drawn by the active brush list; then the picture is released (or never
  // loaded) while the brush stays active.
  const std::string good = file("loading.png").string();
  writeColourPicture(good, kWidth, kHeight, [](int, int) { return Rgb{255, 0, 0}; });
  const std::string corrupt = file("corrupt.png").string();
  writeBytes(corrupt, {0x89, 'P', 'N', 'G', 1, 2, 3});

  krv::TimeLine line;
  new krv::EvtLoadBitmapBackdrop(line, 0.0f, good);
  new krv::EvtLoadBitmapBackdrop(line, 0.0f, corrupt);
  new krv::EvtActivateBrush(line, 0.0f, new krv::BrushBackdrop(good));
  new krv::EvtActivateBrush(line, 0.0f, new krv::BitmapBrush(corrupt));
  new krv::EvtUnloadBitmap(line, 1.0f, good);
  line.rewind();

  line.advance(0.0f);
  EXPECT_EQ(krv::bitmapStock().get(corrupt), nullptr);
  resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
  krv::activeBrushes().render(0.0f);
  EXPECT_TRUE(frameIs(Rgba{255, 0, 0, 0}));

  line.advance(1.0f);
  resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
  krv::activeBrushes().render(1.0f);
  EXPECT_TRUE(frameIs(Rgba{0, 0, 255, 255}));
  krv::activeBrushes().clear();
}

// --- Envelope value: no OpenGL at all --------------------------------------------

TEST(BrushEnvelopeValue, StoresItsEnvelopeIntoTheTargetAndTouchesNoGL) {
  float target = -1.0f;
  krv::BrushEnvelopeValue brush(&target);
  brush.render(0.0f);
  EXPECT_EQ(target, 0.0f);  // no keys: 0
  brush.envelope.addKey(1.0f, 2.0f);
  brush.envelope.addKey(3.0f, 6.0f);
  brush.render(1.0f);
  EXPECT_FLOAT_EQ(target, 2.0f);
  brush.render(3.0f);
  EXPECT_FLOAT_EQ(target, 6.0f);
  brush.render(10.0f);
  EXPECT_FLOAT_EQ(target, 6.0f);  // held after the last key

  krv::BrushEnvelopeValue untargeted;
  untargeted.render(1.0f);  // nothing to store into: nothing happens
}

}  // namespace
