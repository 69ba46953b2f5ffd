// The sailing ship that crosses the greetings part: a three-masted ship under
// full sail on a patch of sea, painted on a transparent layer, then split into
// a colour picture and its alpha picture.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/Noise.h"
#include "content/Pictures.h"

namespace content {

namespace {

constexpr Rgba kHullTop{0.36f, 0.20f, 0.10f, 1};
constexpr Rgba kHullBottom{0.14f, 0.07f, 0.04f, 1};
constexpr Rgba kGoldTrim{0.85f, 0.66f, 0.28f, 1};
constexpr Rgba kPort{0.05f, 0.03f, 0.02f, 1};
constexpr Rgba kWood{0.25f, 0.15f, 0.08f, 1};
constexpr Rgba kCanvasLight{0.98f, 0.94f, 0.84f, 1};
constexpr Rgba kCanvasShade{0.66f, 0.60f, 0.52f, 1};
constexpr Rgba kRope{0.12f, 0.08f, 0.05f, 0.9f};
constexpr Rgba kFlag{0.75f, 0.12f, 0.10f, 1};
constexpr Rgba kSeaDeep{0.03f, 0.12f, 0.22f, 1};
constexpr Rgba kSeaLight{0.10f, 0.32f, 0.45f, 1};
constexpr Rgba kFoam{0.92f, 0.96f, 1.0f, 1};
// Colour under transparent pixels, so filtering at the outline does not pull in black.
constexpr Rgba kFringe{0.45f, 0.42f, 0.38f, 1};

constexpr float kDeck = 338.0f;       // deck line at the main mast, pixels from the top
constexpr float kWaterline = 436.0f;  // pixels from the top

float sheer(float x) {
  // The deck line rises towards bow and stern.
  const float t = (x - 250.0f) / 200.0f;
  return kDeck + 8.0f - 22.0f * t * t;
}

float waveLine(float x, float phase) {
  return kWaterline + 6.0f * std::sin(x / 21.0f + phase) + 3.0f * std::sin(x / 8.5f + 2.0f * phase);
}

// A square sail hanging from a yard at 'top', billowing forward: painted in
// vertical strips whose brightness follows the curve of the cloth.
void squareSail(Canvas& c, float mastX, float top, float bottom, float halfTop, float halfBottom) {
  constexpr int kStrips = 10;
  constexpr float kBelly = 9.0f;  // pixels the foot of the sail sags in the middle
  // The whole sail first, so the strips' shared edges leave no seams in the alpha.
  Contour whole{{mastX - halfTop, top}, {mastX + halfTop, top}};
  for (int i = kStrips; i >= 0; --i) {
    const float s = static_cast<float>(i) / kStrips;
    whole.push_back({mastX - halfBottom + 2.0f * halfBottom * s, bottom + kBelly * std::sin(s * std::numbers::pi_v<float>)});
  }
  c.fillPolygon(whole, mix(kCanvasShade, kCanvasLight, 0.6f));
  for (int i = 0; i < kStrips; ++i) {
    const float s0 = static_cast<float>(i) / kStrips;
    const float s1 = static_cast<float>(i + 1) / kStrips;
    const auto edgeX = [&](float s, float half) { return mastX - half + 2.0f * half * s; };
    const auto footY = [&](float s) { return bottom + kBelly * std::sin(s * std::numbers::pi_v<float>); };
    const float light = 0.5f + 0.5f * std::sin((s0 + s1) * 0.5f * std::numbers::pi_v<float>) - 0.25f * s0;
    c.fillPolygon({{edgeX(s0, halfTop), top}, {edgeX(s1, halfTop), top}, {edgeX(s1, halfBottom), footY(s1)},
                   {edgeX(s0, halfBottom), footY(s0)}},
                  mix(kCanvasShade, kCanvasLight, std::clamp(light, 0.0f, 1.0f)));
  }
  c.strokeLine({mastX - halfTop - 4.0f, top}, {mastX + halfTop + 4.0f, top}, 3.0f, kWood);  // the yard
}

void sea(Canvas& c, float phase, float alphaScale) {
  c.shade([&](float x, float y, const Rgba& p) {
    if (y < waveLine(x, phase)) return p;
    // The patch of sea fades out towards the picture's sides.
    const float side = smoothStep(0.0f, 90.0f, x) * smoothStep(0.0f, 90.0f, kShipSize - x);
    const float depth = std::clamp((y - kWaterline) / 70.0f, 0.0f, 1.0f);
    Rgba s = mix(kSeaLight, kSeaDeep, depth);
    const float ripple = fractalNoise(x / 40.0f, y / 8.0f, 3, 91);
    s = mix(s, kFoam, smoothStep(0.68f, 0.85f, ripple) * 0.5f);
    Rgba out = s;
    out.a = side * alphaScale;
    const float under = p.a * (1.0f - out.a);
    const float a = out.a + under;
    if (a <= 0.0f) return p;
    return Rgba{(s.r * out.a + p.r * under) / a, (s.g * out.a + p.g * under) / a, (s.b * out.a + p.b * under) / a, a};
  });
}

}  // namespace

ShipPictures paintShip() {
  Canvas layer(kShipSize, kShipSize, Rgba{0, 0, 0, 0});

  sea(layer, 0.0f, 0.9f);

  // Masts (x, top of the mast) and their sails.
  struct Mast {
    float x;
    float top;
    float scale;
  };
  const Mast masts[] = {{160.0f, 78.0f, 0.8f}, {262.0f, 30.0f, 1.0f}, {360.0f, 52.0f, 0.92f}};

  // Rigging behind the sails: stays from mast tops to bow and stern.
  layer.strokeLine({262.0f, 32.0f}, {452.0f, 308.0f}, 1.3f, kRope);
  layer.strokeLine({262.0f, 32.0f}, {70.0f, 292.0f}, 1.3f, kRope);
  layer.strokeLine({360.0f, 54.0f}, {505.0f, 282.0f}, 1.3f, kRope);
  layer.strokeLine({160.0f, 80.0f}, {62.0f, 290.0f}, 1.3f, kRope);

  for (const Mast& m : masts) layer.strokeLine({m.x, m.top}, {m.x, sheer(m.x) + 4.0f}, 6.0f * m.scale, kWood);

  // Bowsprit.
  layer.strokeLine({430.0f, 322.0f}, {508.0f, 280.0f}, 5.0f, kWood);

  // Jibs between the foremast and the bowsprit.
  layer.fillPolygon({{364.0f, 62.0f}, {500.0f, 284.0f}, {380.0f, 298.0f}}, mix(kCanvasShade, kCanvasLight, 0.8f));
  layer.fillPolygon({{366.0f, 130.0f}, {468.0f, 300.0f}, {384.0f, 312.0f}}, mix(kCanvasShade, kCanvasLight, 0.6f));

  // Spanker behind the mizzen.
  layer.fillPolygon({{156.0f, 120.0f}, {92.0f, 146.0f}, {84.0f, 298.0f}, {156.0f, 304.0f}},
                    mix(kCanvasShade, kCanvasLight, 0.7f));
  layer.strokeLine({156.0f, 120.0f}, {88.0f, 148.0f}, 3.0f, kWood);

  for (const Mast& m : masts) {
    const float deck = sheer(m.x);
    const float span = deck - m.top - 40.0f;  // height carrying sails
    const float tier = span / 3.0f;
    const float w = 72.0f * m.scale;
    squareSail(layer, m.x, m.top + 26.0f, m.top + 20.0f + tier, w * 0.58f, w * 0.66f);
    squareSail(layer, m.x, m.top + 26.0f + tier, m.top + 18.0f + 2.0f * tier, w * 0.72f, w * 0.82f);
    squareSail(layer, m.x, m.top + 26.0f + 2.0f * tier, deck - 14.0f, w * 0.86f, w * 0.98f);
    // Pennant blowing forward, with the wind.
    layer.fillPolygon({{m.x, m.top - 2.0f}, {m.x + 38.0f * m.scale, m.top + 3.0f}, {m.x, m.top + 9.0f}}, kFlag);
    layer.strokeLine({m.x, m.top - 10.0f}, {m.x, m.top + 2.0f}, 2.0f, kWood);
  }

  // Hull: a gradient from the deck down to the keel, painted in bands.
  constexpr int kHullBands = 12;
  const auto hullEdge = [](float t) {
    // Left and right ends of the hull at depth t (0 deck, 1 keel).
    return std::pair<float, float>{62.0f + 40.0f * t * t, 448.0f - 70.0f * t * t};
  };
  const auto hullY = [](float x, float t) { return sheer(x) + (kWaterline + 12.0f - sheer(x)) * t; };
  {
    // The whole hull first, so the bands leave no seams in the alpha.
    constexpr int kOutline = 48;
    Contour hull;
    for (int k = 0; k <= kOutline; ++k) {
      const auto [l, r] = hullEdge(0.0f);
      const float x = l + (r - l) * static_cast<float>(k) / kOutline;
      hull.push_back({x, hullY(x, 0.0f)});
    }
    for (int k = 0; k <= kOutline; ++k) {
      const float t = 1.0f - static_cast<float>(k) / kOutline;
      hull.push_back({hullEdge(t).second, hullY(hullEdge(t).second, t)});
    }
    for (int k = 0; k <= kOutline; ++k) {
      const auto [l, r] = hullEdge(1.0f);
      const float x = r - (r - l) * static_cast<float>(k) / kOutline;
      hull.push_back({x, hullY(x, 1.0f)});
    }
    for (int k = 0; k <= kOutline; ++k) {
      const float t = static_cast<float>(k) / kOutline;
      hull.push_back({hullEdge(t).first, hullY(hullEdge(t).first, t)});
    }
    layer.fillPolygon(hull, mix(kHullTop, kHullBottom, 0.5f));
  }
  for (int i = 0; i < kHullBands; ++i) {
    const float t0 = static_cast<float>(i) / kHullBands;
    const float t1 = static_cast<float>(i + 1) / kHullBands;
    Contour band;
    constexpr int kSteps = 24;
    for (int k = 0; k <= kSteps; ++k) {
      const auto [l, r] = hullEdge(t0);
      const float x = l + (r - l) * static_cast<float>(k) / kSteps;
      band.push_back({x, sheer(x) + (kWaterline + 12.0f - sheer(x)) * t0});
    }
    for (int k = kSteps; k >= 0; --k) {
      const auto [l, r] = hullEdge(t1);
      const float x = l + (r - l) * static_cast<float>(k) / kSteps;
      band.push_back({x, sheer(x) + (kWaterline + 12.0f - sheer(x)) * t1 + 0.6f});
    }
    layer.fillPolygon(band, mix(kHullTop, kHullBottom, (t0 + t1) * 0.5f));
  }
  // Bulwark rail above the deck, with stanchions.
  for (float x = 136.0f; x < 392.0f; x += 4.0f)
    layer.strokeLine({x, sheer(x) - 12.0f}, {x + 4.0f, sheer(x + 4.0f) - 12.0f}, 2.0f, kWood);
  for (float x = 140.0f; x < 392.0f; x += 16.0f) layer.strokeLine({x, sheer(x) - 12.0f}, {x, sheer(x)}, 2.0f, kWood);
  // Castles at stern and bow.
  layer.fillPolygon({{56.0f, 284.0f}, {138.0f, 292.0f}, {140.0f, sheer(140.0f) + 2.0f}, {62.0f, sheer(62.0f) + 2.0f}},
                    kHullTop);
  layer.fillPolygon({{384.0f, sheer(384.0f) + 2.0f}, {390.0f, 312.0f}, {446.0f, 304.0f}, {448.0f, sheer(448.0f) + 2.0f}},
                    kHullTop);
  // Gold trim along the deck and the castles, and a row of gun ports.
  for (float x = 62.0f; x < 446.0f; x += 4.0f)
    layer.strokeLine({x, sheer(x) + 3.0f}, {x + 4.0f, sheer(x + 4.0f) + 3.0f}, 3.0f, kGoldTrim);
  layer.strokeLine({56.0f, 286.0f}, {138.0f, 294.0f}, 2.5f, kGoldTrim);
  for (float x = 110.0f; x < 400.0f; x += 34.0f) {
    const float y = sheer(x) + 28.0f;
    layer.fillPolygon({{x - 6.0f, y - 5.0f}, {x + 6.0f, y - 5.0f}, {x + 6.0f, y + 5.0f}, {x - 6.0f, y + 5.0f}},
                      kGoldTrim);
    layer.fillPolygon({{x - 4.5f, y - 3.5f}, {x + 4.5f, y - 3.5f}, {x + 4.5f, y + 3.5f}, {x - 4.5f, y + 3.5f}}, kPort);
  }
  // Stern lantern.
  layer.fillDisc({60.0f, 278.0f}, 5.0f, kGoldTrim);

  // Shrouds from the mast tops down to the deck edge.
  for (const Mast& m : masts) {
    const float deck = sheer(m.x);
    for (float off = -30.0f; off <= 30.0f; off += 15.0f)
      layer.strokeLine({m.x, m.top + 30.0f}, {m.x + off, deck + 2.0f}, 1.0f, kRope);
  }

  // Front waves over the hull's foot, and foam at the bow.
  sea(layer, 1.7f, 0.85f);
  for (float x = 380.0f; x < 470.0f; x += 6.0f)
    layer.fillDisc({x, waveLine(x, 1.7f) - 2.0f + 4.0f * std::sin(x)}, 4.0f + 3.0f * std::sin(x * 0.7f),
                   withAlpha(kFoam, 0.8f));

  ShipPictures out{Canvas(kShipSize, kShipSize, kFringe), Canvas(kShipSize, kShipSize, Rgba{0, 0, 0, 1})};
  out.colour.composite(layer);
  out.alpha.shade([&](float x, float y, const Rgba&) {
    const float a = layer.at(static_cast<int>(x), static_cast<int>(y)).a;
    return Rgba{a, a, a, 1.0f};
  });
  return out;
}

}  // namespace content
