#include "brushes/BrushFlat.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"

namespace krv {

void BrushFlat::render(float localTime) {
  evaluateChannels(localTime);
  endTexturing();
  useScreenUnits();
  const bool blend = value[kChannelAlpha] < 1.0f;
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glDisable(GL_DEPTH_TEST);
  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], value[kChannelAlpha]);

  const float halfWidth = value[kChannelWidth] / 2.0f;
  const float halfHeight = value[kChannelHeight] / 2.0f;
  const float x = value[kChannelX];
  const float y = value[kChannelY];
  drawQuad({x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight});

  glEnable(GL_DEPTH_TEST);
  if (blend) glDisable(GL_BLEND);
}

}  // namespace krv
