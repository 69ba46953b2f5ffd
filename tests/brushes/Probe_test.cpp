/*
 * Prints what the backdrop brush shows of a 1024x1024 picture of alternating texels, before and
 * after the texture's maximum anisotropy is set to 1, along with the viewport and the texture's
 * filters; it asserts only that the picture loads.
 */
#include <gtest/gtest.h>
#include "brushes/BrushBackdrop.h"
#include "show/BitmapStock.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "render/TextureImage.h"
#include "tests/brushes/BrushTestSupport.h"
using namespace brushtest;
class ProbeTest : public BrushGLTest {};
TEST_F(ProbeTest, Offsets) {
  const std::string name = file("alt.png").string();
  // Odd columns are full red and odd rows full green, so a pixel that filters in a neighbouring
  // texel shows a middle value.
  writeColourPicture(name, 1024, 1024, [](int x, int y) { return Rgb{uint8_t(x % 2 ? 255 : 0), uint8_t(y % 2 ? 255 : 0), 0}; });
  ASSERT_NE(krv::bitmapStock().loadBackdrop(name), nullptr);
  GLint vp[4]; glGetIntegerv(GL_VIEWPORT, vp);
  printf("viewport %d %d %d %d\n", vp[0], vp[1], vp[2], vp[3]);
  krv::BrushBackdrop brush(name);
  brush.render(0.0f);
  printf("aniso ext %d\n", int(has_EXT_texture_filter_anisotropic));
  for (int x : {100, 101}) printf("x %d: %s\n", x, ::testing::PrintToString(pixelAt(x, 300)).c_str());
  {TextureImage* t = krv::bitmapStock().get(name);
  glBindTexture(GL_TEXTURE_2D, t->glName);
  // An anisotropy of 1 turns anisotropic filtering off for the second render.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
  renderStateCache->bindTexture(0, 0);}
  brush.render(0.0f);
  for (int x : {0, 1, 2, 100, 101, 400, 798, 799}) printf("x %d: %s\n", x, ::testing::PrintToString(pixelAt(x, 300)).c_str());
  for (int y : {0, 1, 2, 300, 301, 598, 599}) printf("y %d: %s\n", y, ::testing::PrintToString(pixelAt(400, y)).c_str());
  TextureImage* t = krv::bitmapStock().get(name);
  printf("mag %x min %x\n", t->magFilter, t->minFilter);
}
