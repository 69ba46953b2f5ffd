/*
 * Shared drawing helpers for the picture and rectangle brushes. findPicture turns a bitmap-stock
 * name into a texture and its pixel size; beginPictureBrush chains that lookup with screen-unit
 * matrices and unit-0 texturing, and endPictureBrush switches the texturing off again. Pixel sizes
 * become screen units against the render size, and drawQuad emits one GL_QUADS quad with the
 * picture's first row at the top.
 */
#include "brushes/BrushDrawing.h"

#include <cstdint>

#include "core/Log.h"
#include "render/Image.h"
#include "render/RenderSize.h"
#include "render/RenderStateCache.h"
#include "render/TextureImage.h"
#include "show/BitmapStock.h"

namespace krv {
namespace {

// Screen units span 2 from edge to edge.
constexpr float kScreenSpan = 2.0f;
// Texture units the brushes draw with: unit 0 only.
constexpr uint32_t kUnitZeroOnly = 1u;
// Passed to setTextureUnits as a bit set; zero switches texturing off on every unit.
constexpr uint32_t kNoUnits = 0u;
constexpr int kPictureUnit = 0;

// The picture a texture was made from; its size survives the release of
// its pixels after upload.
const Image* pictureOf(const TextureImage& texture) {
  // Tries the 32-bit, then the 24-bit, then the 8-bit image; null when the texture keeps none of
  // them.
  if (texture.image32) return texture.image32.get();
  if (texture.image24) return texture.image24.get();
  return texture.image8.get();
}

}  // namespace

bool findPicture(const std::string& name, BrushPicture& picture, bool& reported) {
  TextureImage* texture = bitmapStock().get(name);
  const Image* image = texture ? pictureOf(*texture) : nullptr;
  // A texture name of 0 is no uploaded OpenGL texture. A width or height below 1 is also refused,
  // which keeps drawFullScreenPicture from dividing by zero.
  if (!texture || !image || texture->glName == 0 || image->width < 1 || image->height < 1) {
    if (!reported) {
      log("Error !! the picture %s is not in the bitmap stock: its brush draws nothing", name.c_str());
      reported = true;
    }
    return false;
  }
  picture.texture = texture;
  picture.width = static_cast<float>(image->width);
  picture.height = static_cast<float>(image->height);
  picture.hasAlpha = texture->hasAlpha != 0;
  return true;
}

// For example, a 320-pixel picture on a 640-pixel render gives 320 / 640 * 2 = 1 screen unit, half
// the screen.
float pixelsToScreenWidth(float pixels) { return pixels / static_cast<float>(renderWidth) * kScreenSpan; }

float pixelsToScreenHeight(float pixels) { return pixels / static_cast<float>(renderHeight) * kScreenSpan; }

void useScreenUnits() {
  renderStateCache->setMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void beginTexturing(TextureImage& texture) {
  texture.bind(kPictureUnit);
  renderStateCache->setTextureUnits(kUnitZeroOnly);
}

void endTexturing() { renderStateCache->setTextureUnits(kNoUnits); }

bool beginPictureBrush(const std::string& name, bool& reported, BrushPicture& picture, GLenum wrapT) {
  if (!findPicture(name, picture, reported)) return false;
  useScreenUnits();
  if (wrapT != 0) picture.texture->setWrapT(wrapT);
  beginTexturing(*picture.texture);
  return true;
}

void endPictureBrush() { endTexturing(); }

void beginTranslucent(bool translucent) {
  if (!translucent) return;
  renderStateCache->setBlend(true);
  renderStateCache->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void endTranslucent(bool translucent) {
  if (translucent) renderStateCache->setBlend(false);
}

void drawQuad(const ScreenRect& rect, const TextureRect& texture) {
  glBegin(GL_QUADS);
  // The bottom corners take t1 and the top ones t0, so the picture's first row lands at the top of
  // the quad.
  glTexCoord2f(texture.s0, texture.t1);
  glVertex2f(rect.left, rect.bottom);
  glTexCoord2f(texture.s0, texture.t0);
  glVertex2f(rect.left, rect.top);
  glTexCoord2f(texture.s1, texture.t0);
  glVertex2f(rect.right, rect.top);
  glTexCoord2f(texture.s1, texture.t1);
  glVertex2f(rect.right, rect.bottom);
  glEnd();
}

void drawQuad(const ScreenRect& rect) {
  glBegin(GL_QUADS);
  glVertex2f(rect.left, rect.bottom);
  glVertex2f(rect.left, rect.top);
  glVertex2f(rect.right, rect.top);
  glVertex2f(rect.right, rect.bottom);
  glEnd();
}

void drawFullScreenPicture(const BrushPicture& picture) {
  // For example, a 1024-wide picture on a 640-wide render gives s = 0.625, so texel columns 0 to
  // 639 fill the screen at one texel per pixel.
  const float s = static_cast<float>(renderWidth) / picture.width;
  const float t = static_cast<float>(renderHeight) / picture.height;
  drawQuad({-1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, s, t});
}

}  // namespace krv
