/*
 * Multiplies the whole frame by one minus the tinted picture colour, ignoring depth, then restores
 * the blend and depth state.
 */
#include "brushes/BrushFrontdrop.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"

namespace krv {

void BrushFrontdrop::render(float localTime) {
  evaluateChannels(localTime);
  BrushPicture picture;
  if (!beginPictureBrush(pictureName, missingReported_, picture)) return;
  renderStateCache->setDepthMask(false);
  renderStateCache->setDepthTest(false);
  renderStateCache->setBlend(true);
  // The destination becomes destination times (1 - source colour): a source colour of 0.25 keeps
  // 75% of the frame.
  renderStateCache->setBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);

  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], 0.0f);
  drawFullScreenPicture(picture);

  renderStateCache->setBlend(false);
  renderStateCache->setDepthTest(true);
  renderStateCache->setDepthMask(true);
  endPictureBrush();
}

}  // namespace krv
