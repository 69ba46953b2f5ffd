#include "brushes/SampleBrush.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"

namespace krv {

void SampleBrush::render(float localTime) {
  evaluateChannels(localTime);
  BrushPicture picture;
  // The offset scrolls the picture through whole heights: the strip repeats
  // vertically. The stock clamps its pictures, which would freeze the strip
  // on its edge row once the offset passes 1.
  if (!beginPictureBrush(pictureName, missingReported_, picture, GL_REPEAT)) return;
  const bool translucent = value[kChannelAlpha] < 1.0f || picture.hasAlpha;
  beginTranslucent(translucent);
  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], value[kChannelAlpha]);

  const float halfWidth = value[kChannelWidth] / 2.0f;
  const float halfHeight = value[kChannelHeight] / 2.0f;
  const float x = value[kChannelX];
  const float y = value[kChannelY];
  const float o = textureOffset;
  drawQuad({x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight}, {0.0f, o, 1.0f, o + 1.0f});

  endTranslucent(translucent);
  endPictureBrush();
}

}  // namespace krv
