// Lens flares: the five shared pictures, the depth-sample visibility test,
// and the glow, elements and rays drawn in screen units.
#include "render/LensFlare.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/Log.h"
#include "core/Matrix44.h"
#include "render/Camera.h"
#include "render/GL.h"
#include "render/ImageLoad.h"
#include "render/LightParams.h"
#include "render/RenderStateCache.h"
#include "render/TextureBinding.h"

// The engine's fixed data directory, given by the build.
#ifndef KRV_DATA_DIR
#define KRV_DATA_DIR "data"
#endif

namespace {

// The shared flare textures, in loading order.
enum FlareTexture : int {
  kGlow,
  kEvenDisc,
  kBrightDisc,
  kDimDisc,
  kRing,
  kFlareTextureCount,
};

constexpr const char* kFlarePictures[kFlareTextureCount] = {
    "Flare-Glow.PNG",
    "Flare-CircleEvenCenter.PNG",
    "Flare-CircleBrightCenter.PNG",
    "Flare-CircleDimCenter.PNG",
    "Flare-Ring.PNG",
};

// One disc or ring of the flare, on the axis from the light through the
// screen centre.
struct FlareElement {
  FlareTexture texture;
  float distance;  // along the axis: 1 at the light, 0 at the centre, < 0 beyond it
  float halfSize;  // screen units
  uint8_t red, green, blue, alpha;
};

// The look of every flare, drawn in this order.
constexpr FlareElement kFlareElements[] = {
    {kEvenDisc, 1.52f, 0.4f, 3, 3, 3, 255},
    {kEvenDisc, 1.5f, 0.92f, 10, 5, 0, 255},
    {kRing, 1.3f, 0.11f, 20, 20, 20, 255},
    {kEvenDisc, 0.5f, 0.05f, 3, 8, 15, 255},
    {kEvenDisc, 0.45f, 0.16f, 0, 3, 13, 255},
    {kEvenDisc, 0.41f, 0.085f, 3, 10, 15, 255},
    {kEvenDisc, 0.2f, 0.055f, 41, 20, 0, 255},
    {kBrightDisc, 0.01f, 0.03f, 153, 153, 153, 255},
    {kBrightDisc, -0.27f, 0.045f, 128, 178, 204, 255},
    {kEvenDisc, -0.415f, 0.11f, 28, 18, 0, 255},
    {kDimDisc, -0.455f, 0.19f, 33, 20, 3, 255},
    {kEvenDisc, -0.475f, 0.055f, 23, 15, 0, 255},
    {kEvenDisc, -0.655f, 0.085f, 10, 31, 28, 255},
    {kBrightDisc, -0.675f, 0.13f, 10, 10, 102, 255},
    {kRing, -1.05f, 0.27f, 23, 31, 0, 255},
    {kRing, -1.31f, 0.53f, 15, 10, 0, 255},
};

// Multiplies every element's size.
constexpr float kElementScale = 1.0f;
constexpr float kGlowHalfSize = 0.5f;  // screen units

// The depth samples around the light: a square of kSampleSide pixels.
constexpr int kSampleSide = 5;                          // pixels
constexpr int kSampleCount = kSampleSide * kSampleSide;
constexpr float kVisibilityPerSample = 1.0f / kSampleCount;

constexpr int kRayCount = 50;
constexpr float kRayLength = 0.5f;     // screen units
constexpr float kRayStartAlpha = 0.05f;  // at full visibility

struct FlareState {
  GLuint textures[kFlareTextureCount] = {};  // owned: GL texture names, 0 until loaded
  bool loaded = false;                       // at least one picture was loaded
  bool pending = true;                       // no flare was asked for since the last release
};

FlareState flares;

void loadFlarePictures() {
  flares.pending = false;
  const std::string dir = lensFlareDataDir();
  RenderStateCache& cache = *renderStateCache;
  for (int i = 0; i < kFlareTextureCount; ++i) {
    const std::string path = dir + "/" + kFlarePictures[i];
    Image8 picture(0, 0);
    if (!loadImage(picture, path) || !picture.pixels) {
      krv::log("lens flare picture missing: %s", path.c_str());
      continue;
    }
    flares.loaded = true;
    GLuint name = 0;
    glGenTextures(1, &name);
    cache.bindTexture(0, name);
    cache.selectUnit(0);
    {
      // The picture's rows are not padded.
      ScopedByteAlignment byteRows;
      const GLint error = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_ALPHA, picture.width, picture.height, GL_ALPHA,
                                            GL_UNSIGNED_BYTE, picture.pixels.get());
      if (error != 0) krv::log("lens flare picture %s: mipmaps failed (GLU error %d)", path.c_str(), error);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    flares.textures[i] = name;
    picture.releasePixels();
  }
}

// A textured square of half-size h centred on (x, y) at depth z, texture
// row 0 at the top.
void drawQuad(float x, float y, float h, float z) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(x - h, y + h, z);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(x + h, y + h, z);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(x + h, y - h, z);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(x - h, y - h, z);
  glEnd();
}

// The share of the depth samples around window position (wx, wy) that lie
// at or behind window depth wz: 0 when the light is hidden.
float sampleVisibility(float wx, float wy, float wz) {
  // Samples outside the drawable are not written and stay 0: hidden.
  float depths[kSampleCount] = {};
  {
    ScopedByteAlignment tightRows;
    glReadPixels(static_cast<GLint>(wx - kSampleSide / 2), static_cast<GLint>(wy - kSampleSide / 2), kSampleSide,
                 kSampleSide, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
  }
  int free = 0;
  for (float d : depths) {
    if (!(d < wz)) ++free;
  }
  return free * kVisibilityPerSample;
}

}  // namespace

std::string lensFlareDataDir() {
  const char* fromEnvironment = std::getenv("KRV_DATA_DIR");
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
  return KRV_DATA_DIR;
}

void releaseLensFlares() {
  for (GLuint& name : flares.textures) {
    if (name != 0) deleteTextureName(name);
    name = 0;
  }
  flares.loaded = false;
  flares.pending = true;
}

bool lensFlaresLoaded() { return flares.loaded; }

void drawLensFlare(const Camera& camera, const LightParams& light) { drawLensFlare(camera, light.worldPosition); }

void drawLensFlare(const Camera& camera, const Vector3& lightPosition) {
  if (flares.pending) loadFlarePictures();
  if (!flares.loaded) return;
  if (camera.frustum().outside(lightPosition)) return;

  // Normalised device position of the light.
  const Vector3 e = camera.viewMatrix().transformPoint(lightPosition);
  const Matrix44& p = camera.projectionMatrix();
  const float cw = p[3] * e.x + p[7] * e.y + p[11] * e.z + p[15];
  if (!(cw > 0.0f)) return;  // at or behind the eye
  const Vector3 c = p.transformPoint(e);
  const float x = c.x / cw;
  const float y = c.y / cw;
  const float z = c.z / cw;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;

  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const float wx = (x + 1.0f) * viewport[2] * 0.5f + viewport[0];
  const float wy = (y + 1.0f) * viewport[3] * 0.5f + viewport[1];
  const float wz = (z + 1.0f) * 0.5f;
  const float visibility = sampleVisibility(wx, wy, wz);
  if (visibility == 0.0f) return;

  // Screen units: both matrices identity.
  RenderStateCache& cache = *renderStateCache;
  cache.setMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  cache.setMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  cache.setTextureUnits(1u);
  cache.selectUnit(0);
  cache.setBlend(true);
  cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE);
  cache.setCullFace(false);
  cache.setAlphaTest(true);
  cache.setAlphaFunc(GL_GREATER, 0.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  cache.setDepthTest(false);

  // The glow, on the light.
  cache.bindTexture(0, flares.textures[kGlow]);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  drawQuad(x, y, kGlowHalfSize, z);

  // The discs and rings along the axis through the centre.
  for (const FlareElement& element : kFlareElements) {
    cache.bindTexture(0, flares.textures[element.texture]);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4ub(element.red, element.green, element.blue, element.alpha);
    drawQuad(element.distance * x, element.distance * y, element.halfSize * kElementScale, 0.0f);
  }

  cache.setAlphaTest(false);
  cache.setCullFace(true);
  cache.setBlend(false);
  cache.setTextureUnits(0);
  cache.setDepthTest(true);

  // The rays fade with the share of the light that is visible.
  cache.setBlend(true);
  cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE);
  cache.setDepthTest(false);
  glEnable(GL_LINE_SMOOTH);
  glBegin(GL_LINES);
  for (int i = 0; i < kRayCount; ++i) {
    const float angle = static_cast<float>(i * i) + x + y;  // radians
    glColor4f(1.0f, 1.0f, 1.0f, kRayStartAlpha * visibility);
    glVertex2f(x, y);
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glVertex2f(x + kRayLength * std::cos(angle), y + kRayLength * std::sin(angle));
  }
  glEnd();

  cache.setBlend(false);
  cache.setDepthTest(true);
  glDisable(GL_LINE_SMOOTH);
  cache.setMatrixMode(GL_PROJECTION);
  glPopMatrix();
  cache.setMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
