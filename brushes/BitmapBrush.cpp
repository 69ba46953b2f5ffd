/*
 * Draws one bitmap-stock picture as a tinted quad at its own pixel size, placed from the anchor
 * channels and the two alignments.
 */
#include "brushes/BitmapBrush.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"

namespace krv {

void BitmapBrush::render(float localTime) {
  evaluateChannels(localTime);
  if (!visible) return;
  BrushPicture picture;
  if (!beginPictureBrush(pictureName, missingReported_, picture)) return;
  // Blending is needed when the tint fades the picture or the picture has its own alpha.
  const bool translucent = value[kChannelAlpha] < 1.0f || picture.hasAlpha;
  beginTranslucent(translucent);

  const float w = pixelsToScreenWidth(picture.width);
  const float h = pixelsToScreenHeight(picture.height);
  float x = value[kChannelX];
  // Moves the anchor to the quad's left edge: with x 0.5, width 0.2 and centre alignment, x
  // becomes 0.4.
  if (horizontalAlignment == kAlignCentre) x -= w / 2.0f;
  if (horizontalAlignment == kAlignRight) x -= w;
  float y = value[kChannelY];
  // Bottom alignment keeps y as the lower edge; top alignment shifts the quad down by its full
  // height.
  if (verticalAlignment == kAlignTop) y -= h;
  if (verticalAlignment == kAlignMiddle) y -= h / 2.0f;

  renderStateCache->setDepthTest(false);
  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], value[kChannelAlpha]);
  drawQuad({x, y, x + w, y + h}, {0.0f, 0.0f, 1.0f, 1.0f});

  renderStateCache->setDepthTest(true);
  endTranslucent(translucent);
  endPictureBrush();
}

}  // namespace krv
