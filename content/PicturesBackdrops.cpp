// The full-screen pictures: loading screen, title, sky, end picture and the
// darkening frame. One palette family: deep blues of sea and night, warm gold
// of the sun and the compass.

#include <algorithm>
#include <cmath>

#include "content/CompassRose.h"
#include "content/Font.h"
#include "content/Noise.h"
#include "content/Pictures.h"
#include "content/Seascape.h"

namespace content {

namespace {

// The show's name, drawn large through glowingText on the loading screen, the title and the end
// picture.
constexpr const char* kShowName = "Windrose";
constexpr Rgba kGold{0.95f, 0.78f, 0.42f, 1.0f};
constexpr Rgba kPaleGold{1.0f, 0.93f, 0.74f, 1.0f};
constexpr Rgba kDeepBlue{0.05f, 0.09f, 0.22f, 1.0f};

// Text with a soft glow behind it: the glow is the text's blurred alpha.
void glowingText(Canvas& canvas, const Font& font, const char* text, float centreX, float baseline, float size,
                 const Rgba& colour, const Rgba& glow, int glowRadius, float tracking) {
  // The text is drawn in white on a transparent layer so that its blurred copy holds only the
  // letters' coverage; the glow's colour is handed to addGlow separately.
  Canvas layer(canvas.width(), canvas.height(), Rgba{0, 0, 0, 0});
  font.drawCentred(layer, text, centreX, baseline, size, Rgba{1, 1, 1, 1}, tracking);
  Canvas halo = layer;
  halo.blur(glowRadius);
  canvas.addGlow(halo, glow);
  // The drop shadow sits a fixed fraction of the size below and to the right: at size 128 it is
  // 3.84 pixels right and 5.12 pixels down, at 60% black. The order is glow, then shadow, then
  // text, because drawing the text earlier would let the shadow cover it.
  Canvas shadow(canvas.width(), canvas.height(), Rgba{0, 0, 0, 0});
  font.drawCentred(shadow, text, centreX + size * 0.03f, baseline + size * 0.04f, size, Rgba{0, 0, 0, 0.6f},
                   tracking);
  shadow.blur(2);
  canvas.composite(shadow);
  font.drawCentred(canvas, text, centreX, baseline, size, colour, tracking);
}

// Shared by the title and the end picture; the end picture copies it and overrides its sky, sun,
// horizon and seed.
SeascapeStyle duskStyle() {
  SeascapeStyle s;
  s.horizon = 0.68f;
  s.zenith = {0.03f, 0.04f, 0.16f, 1};
  s.skyHorizon = {0.85f, 0.45f, 0.25f, 1};
  s.seaFar = {0.28f, 0.18f, 0.22f, 1};
  s.seaNear = {0.02f, 0.05f, 0.12f, 1};
  s.cloudLight = {0.95f, 0.55f, 0.35f, 1};
  s.cloudShade = {0.22f, 0.12f, 0.25f, 1};
  s.cloudCover = 0.52f;
  s.cloudOpacity = 0.75f;
  s.sun = {0.5f, 0.66f};
  s.sunColour = {1.0f, 0.7f, 0.35f, 0.55f};
  s.sunSize = 0.045f;
  s.waveContrast = 0.35f;
  s.seed = 11;
  return s;
}

// Used only by the loading screen.
SeascapeStyle nightStyle() {
  SeascapeStyle s;
  s.horizon = 0.72f;
  s.zenith = {0.01f, 0.015f, 0.05f, 1};
  s.skyHorizon = {0.10f, 0.16f, 0.30f, 1};
  s.seaFar = {0.08f, 0.12f, 0.22f, 1};
  s.seaNear = {0.0f, 0.01f, 0.04f, 1};
  s.cloudLight = {0.35f, 0.42f, 0.60f, 1};
  s.cloudShade = {0.04f, 0.05f, 0.10f, 1};
  s.cloudCover = 0.55f;
  s.cloudOpacity = 0.6f;
  s.sun = {0.72f, 0.22f};  // the moon
  s.sunColour = {0.75f, 0.82f, 1.0f, 0.35f};
  s.sunSize = 0.02f;
  s.waveContrast = 0.4f;
  s.seed = 23;
  return s;
}

}  // namespace

Canvas paintLoadingScreen() {
  Canvas c(kScreenWidth, kScreenHeight);
  paintSeascape(c, nightStyle());
  vignette(c, 0.7f);
  const Font serif(kSerifBold);
  const Font sans(kSansLight);
  CompassRoseStyle rose{{0.85f, 0.88f, 0.95f, 0.85f}, {0.35f, 0.42f, 0.58f, 0.85f}, {0.7f, 0.75f, 0.9f, 0.5f},
                        {0.8f, 0.85f, 1.0f, 0.8f}, 0.0f};
  // The rose and all the text are centred on x = 400, the middle of the 800-pixel width.
  drawCompassRose(c, {400.0f, 250.0f}, 150.0f, rose, &sans);
  glowingText(c, serif, kShowName, 400.0f, 470.0f, 64.0f, kPaleGold, Rgba{0.4f, 0.5f, 0.9f, 0.8f}, 10, 4.0f);
  sans.drawCentred(c, "loading", 400.0f, 530.0f, 22.0f, Rgba{0.75f, 0.8f, 0.95f, 0.9f}, 8.0f);
  return c;
}

Canvas paintTitle() {
  Canvas c(kScreenWidth, kScreenHeight);
  paintSeascape(c, duskStyle());
  vignette(c, 0.55f);
  const Font serif(kSerifBold);
  const Font sans(kSans);
  CompassRoseStyle rose{withAlpha(kPaleGold, 0.55f), withAlpha(Rgba{0.55f, 0.3f, 0.15f, 1}, 0.55f),
                        withAlpha(kGold, 0.45f), withAlpha(kPaleGold, 0.7f), 11.25f};
  drawCompassRose(c, {400.0f, 250.0f}, 230.0f, rose, &sans);
  glowingText(c, serif, kShowName, 400.0f, 318.0f, 128.0f, kPaleGold, Rgba{1.0f, 0.55f, 0.2f, 0.9f}, 14, 2.0f);
  return c;
}

// The only backdrop with no rose or text; its style is built here rather than shared.
Canvas paintSkyBackdrop() {
  SeascapeStyle s;
  s.horizon = 0.86f;
  s.zenith = {0.10f, 0.25f, 0.55f, 1};
  s.skyHorizon = {0.72f, 0.83f, 0.92f, 1};
  s.seaFar = {0.35f, 0.52f, 0.66f, 1};
  s.seaNear = {0.05f, 0.20f, 0.35f, 1};
  s.cloudLight = {1.0f, 1.0f, 0.98f, 1};
  s.cloudShade = {0.55f, 0.62f, 0.75f, 1};
  s.cloudCover = 0.48f;
  s.cloudOpacity = 0.85f;
  s.sun = {0.2f, 0.18f};
  s.sunColour = {1.0f, 0.95f, 0.8f, 0.45f};
  s.sunSize = 0.06f;
  s.waveContrast = 0.3f;
  s.seed = 5;
  Canvas c(kScreenWidth, kScreenHeight);
  paintSeascape(c, s);
  vignette(c, 0.3f);
  return c;
}

Canvas paintEndPicture() {
  Canvas c(kScreenWidth, kScreenHeight);
  SeascapeStyle s = duskStyle();
  s.zenith = {0.02f, 0.02f, 0.08f, 1};
  s.skyHorizon = {0.55f, 0.25f, 0.30f, 1};
  s.sunColour = {1.0f, 0.5f, 0.3f, 0.35f};
  s.sun = {0.5f, 0.72f};
  s.horizon = 0.72f;
  s.seed = 41;
  paintSeascape(c, s);
  vignette(c, 0.6f);
  const Font serif(kSerifBold);
  const Font sans(kSans);
  const Font light(kSansLight);
  CompassRoseStyle rose{withAlpha(kPaleGold, 0.9f), withAlpha(Rgba{0.6f, 0.35f, 0.18f, 1}, 0.9f),
                        withAlpha(kGold, 0.8f), withAlpha(kPaleGold, 0.9f), 0.0f};
  drawCompassRose(c, {400.0f, 215.0f}, 175.0f, rose, &sans);
  glowingText(c, serif, kShowName, 400.0f, 488.0f, 96.0f, kPaleGold, Rgba{1.0f, 0.45f, 0.2f, 0.8f}, 12, 3.0f);
  light.drawCentred(c, "fair winds", 400.0f, 545.0f, 26.0f, Rgba{0.9f, 0.85f, 0.8f, 0.9f}, 10.0f);
  return c;
}

// The result is a grey mask with full alpha; following the header, white marks where the darkening
// brush blacks out the picture.
Canvas paintFrontdrop() {
  // Distance inside a rounded rectangle inset from the screen edge; the frame
  // is white outside it and fades to black over a soft band.
  constexpr float kInset = 26.0f;        // pixels from the screen edge to the frame's inner line
  constexpr float kCornerRadius = 60.0f; // pixels
  constexpr float kSoftBand = 70.0f;     // pixels over which the frame fades out
  constexpr float kCornerShade = 0.35f;  // extra darkening reaching into the corners
  Canvas c(kScreenWidth, kScreenHeight);
  // Half-size of the frame's inner rectangle: 400 - 26 = 374 by 300 - 26 = 274 pixels.
  const float halfW = kScreenWidth * 0.5f - kInset;
  const float halfH = kScreenHeight * 0.5f - kInset;
  c.shade([&](float x, float y, const Rgba&) {
    // px and py measure how far the pixel lies beyond the straight part of each side, and together
    // they give a rounded-box signed distance. At the screen centre px = -314 and py = -214, so
    // outside = -214 - 60 = -274 and v = 0. At the left edge's midpoint px = 86, so outside = 26
    // and v = 1.
    const float px = std::abs(x - kScreenWidth * 0.5f) - (halfW - kCornerRadius);
    const float py = std::abs(y - kScreenHeight * 0.5f) - (halfH - kCornerRadius);
    const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) + std::min(std::max(px, py), 0.0f) -
                          kCornerRadius;  // < 0 inside the rounded rectangle
    // The fade runs from 70 pixels inside the frame line up to the line itself, so from 96 pixels
    // to 26 pixels off a straight edge.
    float v = smoothStep(-kSoftBand, 0.0f, outside);
    // dx and dy run from -1 to 1 across the screen, so dx*dx + dy*dy reaches 2 only in the very
    // corners. The corner shade starts at 0.9 and peaks at 0.35, and max keeps it from lightening
    // the frame.
    const float dx = (x / kScreenWidth - 0.5f) * 2.0f;
    const float dy = (y / kScreenHeight - 0.5f) * 2.0f;
    v = std::max(v, kCornerShade * smoothStep(0.9f, 2.0f, dx * dx + dy * dy));
    return Rgba{v, v, v, 1.0f};
  });
  return c;
}

}  // namespace content
