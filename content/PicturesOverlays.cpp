// The alpha pictures drawn over the 3D parts: film strips, greetings text and
// the city skyline stencil. White means opaque.

#include <algorithm>
#include <array>
#include <cmath>

#include "content/Font.h"
#include "content/Noise.h"
#include "content/Pictures.h"
#include "content/Random.h"

namespace content {

namespace {

// The film strips are stretched over a rectangle 20 x 600 screen pixels, so
// they are designed in those display units and then sampled into the picture.
constexpr float kStripDisplayWidth = 20.0f;   // screen pixels
constexpr float kStripDisplayHeight = 600.0f; // screen pixels
constexpr float kFilmBase = 0.88f;            // opacity of the film itself
constexpr float kFrameWindow = 0.22f;         // opacity of an empty frame

struct FilmLayout {
  int framesPerStrip;   // frames along one picture height (the picture repeats)
  int holesPerFrame;    // sprocket holes along one frame, per side
  bool holesBothSides;
  float holeWidth;      // display pixels
  float holeHeight;     // display pixels
  float margin;         // display pixels between the strip edge and the frame window
  int pictogram;        // 0 none, 1 waves, 2 grain and scratches
};

constexpr std::array<FilmLayout, 3> kFilmLayouts{{
    {16, 2, true, 2.6f, 5.0f, 4.5f, 0},
    {8, 3, false, 3.2f, 6.0f, 5.0f, 1},
    {12, 2, true, 2.2f, 4.0f, 4.0f, 2},
}};

// Rounded box distance: negative inside a box of half-size (hx, hy) with corner radius r.
float boxDistance(float x, float y, float hx, float hy, float r) {
  const float qx = std::abs(x) - hx + r;
  const float qy = std::abs(y) - hy + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float filmOpacity(const FilmLayout& f, float u, float v, uint32_t seed) {
  // u across the strip, v along it, both in display pixels; v wraps.
  const float framePitch = kStripDisplayHeight / static_cast<float>(f.framesPerStrip);
  const float frameV = std::fmod(v, framePitch);
  const int frameIndex = static_cast<int>(v / framePitch);
  const float holePitch = framePitch / static_cast<float>(f.holesPerFrame);
  const float holeV = std::fmod(v, holePitch) - holePitch * 0.5f;
  float alpha = kFilmBase;

  // Sprocket holes.
  const float holeU = f.margin * 0.5f;
  const auto hole = [&](float centreU) {
    const float d = boxDistance(u - centreU, holeV, f.holeWidth * 0.5f, f.holeHeight * 0.5f, 0.8f);
    return 1.0f - smoothStep(-0.5f, 0.5f, d);
  };
  float holes = hole(holeU);
  if (f.holesBothSides) holes = std::max(holes, hole(kStripDisplayWidth - holeU));
  alpha *= 1.0f - holes;

  // Frame window.
  const float left = f.margin + 0.5f;
  const float right = kStripDisplayWidth - (f.holesBothSides ? f.margin : 1.5f) - 0.5f;
  const float windowHalfW = (right - left) * 0.5f;
  const float windowHalfH = framePitch * 0.5f - 1.5f;
  const float d = boxDistance(u - (left + right) * 0.5f, frameV - framePitch * 0.5f, windowHalfW, windowHalfH, 1.0f);
  const float inside = 1.0f - smoothStep(-0.5f, 0.5f, d);
  if (inside > 0.0f) {
    float image = kFrameWindow;
    const float fu = (u - left) / (right - left);              // 0..1 across the frame
    const float fv = frameV / framePitch;                      // 0..1 along the frame
    if (f.pictogram == 1) {
      // A horizon with rolling waves, a little different in every frame.
      const float phase = static_cast<float>(frameIndex) * 0.9f;
      const float waveLine = 0.55f + 0.08f * std::sin(fu * 9.0f + phase);
      image = fv > waveLine ? 0.55f : 0.15f + 0.25f * (1.0f - fv);
    } else if (f.pictogram == 2) {
      image += 0.2f * (valueNoise(u * 0.9f, v * 0.9f, seed) - 0.5f);
      if (hashUnit(static_cast<int>(u * 2.0f), frameIndex, seed) > 0.93f) image = 0.75f;  // scratch
    } else {
      image += 0.25f * fv;  // exposure gradient along the frame
    }
    alpha = alpha * (1.0f - inside) + std::clamp(image, 0.0f, 1.0f) * inside;
  }
  return alpha;
}

}  // namespace

Canvas paintFilmStrip(int variant) {
  const FilmLayout& layout = kFilmLayouts.at(static_cast<size_t>(variant));
  const uint32_t seed = 100u + static_cast<uint32_t>(variant);
  // Supersampled in both directions: the picture's texels are not square on screen.
  constexpr int kSamples = 4;
  Canvas c(kFilmStripWidth, kFilmStripHeight);
  const float su = kStripDisplayWidth / kFilmStripWidth;
  const float sv = kStripDisplayHeight / kFilmStripHeight;
  c.shade([&](float x, float y, const Rgba&) {
    float sum = 0.0f;
    for (int j = 0; j < kSamples; ++j)
      for (int i = 0; i < kSamples; ++i) {
        const float px = x - 0.5f + (static_cast<float>(i) + 0.5f) / kSamples;
        const float py = y - 0.5f + (static_cast<float>(j) + 0.5f) / kSamples;
        sum += filmOpacity(layout, px * su, py * sv, seed);
      }
    const float v = sum / (kSamples * kSamples);
    return Rgba{v, v, v, 1.0f};
  });
  return c;
}

Canvas paintGreetings() {
  constexpr float kLeft = 18.0f;          // pixels
  constexpr float kTitleBaseline = 70.0f; // pixels
  constexpr float kTitleSize = 54.0f;     // pixels per em
  constexpr float kLineSize = 27.0f;      // pixels per em
  constexpr float kFirstLine = 128.0f;    // baseline of the first line, pixels
  constexpr float kLineStep = 42.0f;      // pixels between baselines
  const char* const lines[] = {
      "to the north wind",      "the trade winds",       "every lighthouse keeper",
      "all the cartographers",  "sailors on night watch", "the compass makers",
      "the gulls of the harbour", "and to you, traveller",
  };
  Canvas c(kGreetingsSize, kGreetingsSize, Rgba{0, 0, 0, 1});
  const Font title(kSerifBold);
  const Font body(kSerif);
  const Rgba white{1, 1, 1, 1};
  title.draw(c, "greetings", kLeft, kTitleBaseline, kTitleSize, white, 1.0f);
  c.strokeLine({kLeft, kTitleBaseline + 14.0f}, {kLeft + 300.0f, kTitleBaseline + 14.0f}, 2.0f, white);
  float y = kFirstLine;
  for (const char* line : lines) {
    body.draw(c, line, kLeft + 24.0f, y, kLineSize, white);
    y += kLineStep;
  }
  return c;
}

Canvas paintSkyline() {
  // A harbour city: blocks, towers, domes and minarets, solid white (any
  // non-zero value marks the stencil), with a few lit windows cut out.
  constexpr float kGround = static_cast<float>(kSkylineHeight);
  constexpr uint32_t kSeed = 77;
  Canvas c(kSkylineWidth, kSkylineHeight, Rgba{0, 0, 0, 1});
  const Rgba white{1, 1, 1, 1};
  const Rgba black{0, 0, 0, 1};
  Rng rng(kSeed);

  // The quay along the water, under everything.
  constexpr float kQuay = 10.0f;  // pixels
  c.fillPolygon({{0, kGround}, {0, kGround - kQuay}, {kSkylineWidth, kGround - kQuay}, {kSkylineWidth, kGround}}, white);

  // Low houses along the whole waterfront.
  for (float x = 0.0f; x < kSkylineWidth;) {
    const float w = rng.range(18.0f, 46.0f);
    const float h = rng.range(28.0f, 70.0f);
    c.fillPolygon({{x, kGround}, {x, kGround - h}, {x + w, kGround - h}, {x + w, kGround}}, white);
    if (rng.uniform() < 0.4f)  // pitched roof
      c.fillPolygon({{x - 2.0f, kGround - h + 1.0f}, {x + w * 0.5f, kGround - h - w * 0.4f},
                     {x + w + 2.0f, kGround - h + 1.0f}},
                    white);
    x += w + rng.range(0.0f, 4.0f);
  }

  // Taller buildings, denser towards the middle of the visible part.
  for (int i = 0; i < 34; ++i) {
    const float centre = rng.range(0.0f, 800.0f);
    const float w = rng.range(20.0f, 52.0f);
    const float closeness = 1.0f - std::abs(centre - 380.0f) / 420.0f;
    const float h = rng.range(60.0f, 110.0f) + 80.0f * std::max(0.0f, closeness) * rng.uniform();
    const float x = centre - w * 0.5f;
    c.fillPolygon({{x, kGround}, {x, kGround - h}, {x + w, kGround - h}, {x + w, kGround}}, white);
    if (rng.uniform() < 0.3f)  // antenna
      c.strokeLine({x + w * 0.5f, kGround - h}, {x + w * 0.5f, kGround - h - rng.range(12.0f, 30.0f)}, 2.0f, white);
    // Window holes in rows.
    for (float wy = kGround - h + 8.0f; wy < kGround - 30.0f; wy += 11.0f)
      for (float wx = x + 5.0f; wx + 4.0f < x + w - 4.0f; wx += 8.0f)
        if (hashUnit(static_cast<int>(wx), static_cast<int>(wy), kSeed) < 0.35f)
          c.fillPolygon({{wx, wy}, {wx + 4.0f, wy}, {wx + 4.0f, wy + 6.0f}, {wx, wy + 6.0f}}, black);
  }

  // Domes with minarets beside them.
  const float domes[] = {170.0f, 520.0f, 900.0f};
  for (const float cx : domes) {
    const float baseTop = kGround - 95.0f;
    const float r = 42.0f;
    c.fillPolygon({{cx - 60.0f, kGround}, {cx - 60.0f, baseTop}, {cx + 60.0f, baseTop}, {cx + 60.0f, kGround}}, white);
    c.fillDisc({cx, baseTop}, r, white);
    c.strokeLine({cx, baseTop - r}, {cx, baseTop - r - 22.0f}, 3.0f, white);
    c.fillDisc({cx, baseTop - r - 24.0f}, 4.0f, white);
    for (const float side : {-1.0f, 1.0f}) {
      const float mx = cx + side * 82.0f;
      const float top = kGround - 205.0f;
      c.fillPolygon({{mx - 7.0f, kGround}, {mx - 7.0f, top}, {mx + 7.0f, top}, {mx + 7.0f, kGround}}, white);
      c.fillPolygon({{mx - 11.0f, top + 30.0f}, {mx + 11.0f, top + 30.0f}, {mx + 11.0f, top + 36.0f},
                     {mx - 11.0f, top + 36.0f}},
                    white);  // balcony
      c.fillPolygon({{mx - 8.0f, top + 1.0f}, {mx, top - 30.0f}, {mx + 8.0f, top + 1.0f}}, white);
    }
  }
  // Binary stencil: any partly covered pixel counts as city.
  c.shade([](float, float, const Rgba& p) {
    const float v = p.r > 0.5f ? 1.0f : 0.0f;
    return Rgba{v, v, v, 1.0f};
  });
  return c;
}

Canvas paintFlare(FlareShape shape) {
  const int size = shape == FlareShape::Glow ? kGlowSize : kFlareSize;
  Canvas c(size, size);
  const float half = static_cast<float>(size) * 0.5f;
  c.shade([&](float x, float y, const Rgba&) {
    const float r = std::hypot(x - half, y - half) / half;  // 0 at the centre, 1 at the edge midpoints
    const float edge = 1.0f - smoothStep(0.9f, 0.98f, r);    // every element fades out before the border
    float v = 0.0f;
    switch (shape) {
      case FlareShape::Glow:
        v = 0.85f * std::exp(-r * r * 40.0f) + 0.35f * std::exp(-r * 5.0f) + 0.1f * (1.0f - r);
        break;
      case FlareShape::EvenDisc:
        v = 0.72f * (1.0f - smoothStep(0.78f, 0.86f, r)) + 0.12f * std::exp(-std::pow((r - 0.8f) / 0.04f, 2.0f));
        break;
      case FlareShape::BrightDisc:
        v = (1.0f - smoothStep(0.8f, 0.88f, r)) * (0.35f + 0.65f * std::pow(std::max(0.0f, 1.0f - r / 0.88f), 1.5f));
        break;
      case FlareShape::DimDisc:
        v = (1.0f - smoothStep(0.8f, 0.88f, r)) * (0.2f + 0.6f * r * r);
        break;
      case FlareShape::Ring:
        v = 0.9f * std::exp(-std::pow((r - 0.78f) / 0.045f, 2.0f)) + 0.08f * (1.0f - smoothStep(0.6f, 0.8f, r));
        break;
    }
    v = std::clamp(v * edge, 0.0f, 1.0f);
    return Rgba{v, v, v, 1.0f};
  });
  return c;
}

}  // namespace content
