#include "brushes/BrushAlphaToStencil.h"

#include "brushes/BrushDrawing.h"
#include "render/GL.h"

namespace krv {
namespace {

// The stencil value that marks the picture's shape.
constexpr GLint kShapeStencil = 1;
// Every stencil bit takes part in the comparison.
constexpr GLuint kAllStencilBits = ~0u;
// Fragments pass the alpha test when their alpha is above this.
constexpr GLclampf kAlphaThreshold = 0.0f;

}  // namespace

void BrushAlphaToStencil::render(float localTime) {
  evaluateChannels(localTime);
  BrushPicture picture;
  if (!beginPictureBrush(pictureName, missingReported_, picture)) return;
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, kAlphaThreshold);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, kShapeStencil, kAllStencilBits);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

  const float w = pixelsToScreenWidth(picture.width);
  const float h = pixelsToScreenHeight(picture.height);
  const float x = value[kChannelX];
  const float y = value[kChannelY];
  glColor4f(value[kChannelRed], value[kChannelGreen], value[kChannelBlue], value[kChannelAlpha]);
  drawQuad({x, y, x + w, y + h}, {0.0f, 0.0f, 1.0f, 1.0f});

  glDisable(GL_ALPHA_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  endPictureBrush();
}

}  // namespace krv
