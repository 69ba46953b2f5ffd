#include "brushes/BrushBackdrop.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"

namespace krv {

void BrushBackdrop::render(float localTime) {
  evaluateChannels(localTime);
  if (!visible) return;
  BrushPicture picture;
  if (!beginPictureBrush(pictureName, missingReported_, picture)) return;
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_ALWAYS);
  if (destinationAlpha) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
  }

  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], 0.0f);
  drawFullScreenPicture(picture);

  if (destinationAlpha) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
  }
  // Back to the frame's less-or-equal, which later brushes rely on (a
  // plain less-than would make coplanar passes of the next brushes fail).
  glDepthFunc(kFrameDepthFunc);
  glDepthMask(GL_TRUE);
  endPictureBrush();
}

}  // namespace krv
