#include "brushes/BrushFrontdrop.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"

namespace krv {

void BrushFrontdrop::render(float localTime) {
  evaluateChannels(localTime);
  BrushPicture picture;
  if (!beginPictureBrush(pictureName, missingReported_, picture)) return;
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);

  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], 0.0f);
  drawFullScreenPicture(picture);

  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  endPictureBrush();
}

}  // namespace krv
