/*
 * Draws an untextured, centred rectangle in screen units over everything, then turns the depth
 * test back on and ends any blending.
 */
#include "brushes/BrushFlat.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"

namespace krv {

void BrushFlat::render(float localTime) {
  evaluateChannels(localTime);
  endTexturing();
  useScreenUnits();
  // An opacity of 1 or more skips blending.
  const bool translucent = value[kChannelAlpha] < 1.0f;
  beginTranslucent(translucent);
  renderStateCache->setDepthTest(false);
  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], value[kChannelAlpha]);

  // A width of 0.5 centred at x = 0 spans -0.25 to 0.25.
  const float halfWidth = value[kChannelWidth] / 2.0f;
  const float halfHeight = value[kChannelHeight] / 2.0f;
  const float x = value[kChannelX];
  const float y = value[kChannelY];
  drawQuad({x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight});

  renderStateCache->setDepthTest(true);
  endTranslucent(translucent);
}

}  // namespace krv
