#include "brushes/BrushBackdrop.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"

namespace krv {

void BrushBackdrop::render(float localTime) {
  evaluateChannels(localTime);
  if (!visible) return;
  BrushPicture picture;
  if (!beginPictureBrush(pictureName, missingReported_, picture)) return;
  renderStateCache->setDepthMask(false);
  renderStateCache->setDepthFunc(GL_ALWAYS);
  if (destinationAlpha) {
    renderStateCache->setColorMask(true, true, true, false);
    renderStateCache->setBlend(true);
    renderStateCache->setBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
  }

  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], 0.0f);
  drawFullScreenPicture(picture);

  if (destinationAlpha) {
    renderStateCache->setColorMask(true, true, true, true);
    renderStateCache->setBlend(false);
  }
  // Back to the frame's less-or-equal, which later brushes rely on (a
  // plain less-than would make coplanar passes of the next brushes fail).
  renderStateCache->setDepthFunc(kFrameDepthFunc);
  renderStateCache->setDepthMask(true);
  endPictureBrush();
}

}  // namespace krv
