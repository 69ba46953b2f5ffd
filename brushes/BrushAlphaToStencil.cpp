#include "brushes/BrushAlphaToStencil.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "render/FrameState.h"

namespace krv {
namespace {

// The stencil value that marks the picture's shape.
constexpr GLint kShapeStencil = 1;
// Every stencil bit takes part in the comparison.
// Fragments pass the alpha test when their alpha is above this.
constexpr GLclampf kAlphaThreshold = 0.0f;

}  // namespace

void BrushAlphaToStencil::render(float localTime) {
  evaluateChannels(localTime);
  BrushPicture picture;
  if (!beginPictureBrush(pictureName, missingReported_, picture)) return;
  renderStateCache->setAlphaTest(true);
  renderStateCache->setAlphaFunc(GL_GREATER, kAlphaThreshold);
  renderStateCache->setStencilTest(true);
  renderStateCache->setStencilFunc(GL_ALWAYS, kShapeStencil, kAllStencilBits);
  renderStateCache->setStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  renderStateCache->setColorMask(false, false, false, false);

  const float w = pixelsToScreenWidth(picture.width);
  const float h = pixelsToScreenHeight(picture.height);
  const float x = value[kChannelX];
  const float y = value[kChannelY];
  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], value[kChannelAlpha]);
  drawQuad({x, y, x + w, y + h}, {0.0f, 0.0f, 1.0f, 1.0f});

  renderStateCache->setAlphaTest(false);
  renderStateCache->setStencilTest(false);
  renderStateCache->setColorMask(true, true, true, true);
  endPictureBrush();
}

}  // namespace krv
