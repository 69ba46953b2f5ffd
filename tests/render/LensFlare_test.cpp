// Lens flares on real Mesa: drawn for a visible light, not for a hidden one
// nor one outside the view, the rays fading with the share of free depth
// samples, the elements strung through the centre, missing or broken
// pictures, and the frame state left as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "render/Camera.h"
#include "render/GL.h"
#include "render/LensFlare.h"
#include "render/LightParams.h"
#include "render/RenderStateCache.h"
#include "tests/render/MaterialTestSupport.h"
#include "tests/support/RecordingGL.h"

namespace {

using namespace materialtest;

constexpr int kCentre = kSize / 2;

const char* const kPictures[] = {"Flare-Glow.PNG", "Flare-CircleEvenCenter.PNG", "Flare-CircleBrightCenter.PNG",
                                 "Flare-CircleDimCenter.PNG", "Flare-Ring.PNG"};
// Odd sizes: the picture rows are not padded to 4 bytes.
constexpr int kPictureSize = 15;  // pixels

uint8_t solid(int, int) { return 255; }
uint8_t disc(int x, int y) {
  const int dx = x - kPictureSize / 2, dy = y - kPictureSize / 2;
  return dx * dx + dy * dy <= 36 ? 255 : 0;
}

// Distance along the flare axis of each element, in drawing order.
constexpr float kDistances[16] = {1.52f,  1.5f,    1.3f,    0.5f,   0.45f,  0.41f,   0.2f,  0.01f,
                                  -0.27f, -0.415f, -0.455f, -0.475f, -0.655f, -0.675f, -1.05f, -1.31f};

class LensFlareTest : public MaterialGLTest {
 protected:
  void SetUp() override {
    MaterialGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("KRV_DATA_DIR", dir.c_str(), 1);
    releaseLensFlares();
  }
  void TearDown() override {
    if (device) releaseLensFlares();  // while the context lives
    unsetenv("KRV_DATA_DIR");
    MaterialGLTest::TearDown();
  }

  void writeAllPictures() {
    writeGreyPng(dir / kPictures[0], kPictureSize, kPictureSize, solid);
    for (int i = 1; i < 5; ++i) writeGreyPng(dir / kPictures[i], kPictureSize, kPictureSize, disc);
  }

  void loadCamera() {
    renderStateCache->setMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera.projectionMatrix().data());
    renderStateCache->setMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(camera.viewMatrix().data());
  }

  // An opaque grey square in the current matrices, both sides drawn.
  static void drawOccluder(float x0, float y0, float x1, float y1, float z) {
    renderStateCache->setCullFace(false);
    glColor3ub(64, 64, 64);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glEnd();
    renderStateCache->setCullFace(true);
  }

  // Draws the flare of a light at `position` through `camera`.
  void flare(const Vector3& position) {
    LightParams light;
    light.hasFlare = 1;
    light.worldPosition = position;
    drawLensFlare(camera, light);
  }

  // Looks along +z; at 10 units the view is 10 units wide.
  const Camera camera{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 100, 0.5f, 0.5f};
};

TEST_F(LensFlareTest, VisibleLightGetsAFlare) {
  writeAllPictures();
  loadCamera();
  flare({0, 0, 10});
  EXPECT_TRUE(lensFlaresLoaded());
  const Rgba centre = pixelAt(kCentre, kCentre);
  EXPECT_GE(centre.r, 250) << centre;  // the glow, white, added
  EXPECT_GE(centre.g, 250) << centre;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // Off the centre the glow follows the light: 2 units at 10 units ahead is
  // 0.4 of the half view, 13 pixels.
  resetFrame();
  flare({2, 2, 10});
  EXPECT_GE(pixelAt(kCentre + 13, kCentre + 13).r, 250);
}

TEST_F(LensFlareTest, LightHiddenAtEverySampleDrawsNothing) {
  writeAllPictures();
  loadCamera();
  drawOccluder(-1, -1, 1, 1, 5);  // in front of the light, all 25 samples
  const std::vector<uint8_t> before = framePixels();
  flare({0, 0, 10});
  EXPECT_EQ(largestDifference(before, framePixels()), 0);
}

TEST_F(LensFlareTest, LightOutsideTheViewDrawsNothingAndReadsNoDepth) {
  writeAllPictures();
  loadCamera();
  const Vector3 outside[] = {{0, 0, -10}, {100, 0, 10}, {0, -100, 10}, {0, 0, 1000}, {0, 0, 0.5f}};
  for (const Vector3& p : outside) {
    const std::vector<uint8_t> before = framePixels();
    {
      RecordingGL recorder({"glReadPixels"}, true);
      flare(p);
      EXPECT_EQ(recorder.count("glReadPixels"), 0u) << p.x << ", " << p.y << ", " << p.z;
    }
    EXPECT_EQ(largestDifference(before, framePixels()), 0) << p.x << ", " << p.y << ", " << p.z;
  }
}

TEST_F(LensFlareTest, RaysFadeWithTheFreeSamplesWhileGlowStaysFull) {
  writeAllPictures();
  // The light sits on window pixel (32, 32); its samples are columns 30 to
  // 34. Cover columns up to 33 right at the eye: 5 of 25 samples stay free.
  renderStateCache->setMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  drawOccluder(-1, -1, 34.0f / kCentre - 1, 1, -0.99f);
  loadCamera();
  RecordingGL recorder({"glColor4f"}, true);
  flare({0, 0, 10});
  const std::vector<GLCall> colours = recorder.callsTo("glColor4f");
  ASSERT_EQ(colours.size(), 1u + 2 * 50) << "the glow, then each ray's two ends";
  EXPECT_EQ(colours[0].args, (std::vector<double>{1, 1, 1, 1}));
  EXPECT_NEAR(colours[1].args[3], 0.01, 1e-6) << "0.05 x 5/25";
  EXPECT_EQ(colours[2].args[3], 0.0);
}

TEST_F(LensFlareTest, ElementsLieOnTheAxisThroughTheCentre) {
  writeAllPictures();
  loadCamera();
  struct Case {
    Vector3 light;
    float x, y;  // the light on the screen, -1..1
  };
  for (const Case& c : {Case{{0, 0, 10}, 0.0f, 0.0f}, Case{{2, -1, 10}, 0.4f, -0.2f}}) {
    RecordingGL recorder({"glVertex3f"}, true);
    flare(c.light);
    const std::vector<GLCall> corners = recorder.callsTo("glVertex3f");
    ASSERT_EQ(corners.size(), 4u * 17) << "the glow and 16 elements";
    for (int quad = 0; quad < 17; ++quad) {
      double cx = 0, cy = 0;
      for (int k = 0; k < 4; ++k) {
        cx += corners[quad * 4 + k].args[0] / 4;
        cy += corners[quad * 4 + k].args[1] / 4;
      }
      const float d = quad == 0 ? 1.0f : kDistances[quad - 1];
      EXPECT_NEAR(cx, d * c.x, 1e-4) << "quad " << quad;
      EXPECT_NEAR(cy, d * c.y, 1e-4) << "quad " << quad;
      if (quad > 0) {
        EXPECT_EQ(corners[quad * 4].args[2], 0.0) << "elements lie at depth 0";
      }
    }
    // The glow is a square of half-size 0.5.
    EXPECT_NEAR(corners[1].args[0] - corners[0].args[0], 1.0, 1e-6);
  }
}

TEST_F(LensFlareTest, MissingOrBrokenPicturesAreSkipped) {
  struct Case {
    const char* name;
    bool glowOnly;
    bool garbage;
    bool drawn;
  };
  const Case cases[] = {
      {"no pictures", false, false, false},
      {"undecodable pictures", false, true, false},
      {"only the glow", true, false, true},
  };
  for (const Case& c : cases) {
    releaseLensFlares();
    for (const char* name : kPictures) std::filesystem::remove(dir / name);
    if (c.glowOnly) writeGreyPng(dir / kPictures[0], kPictureSize, kPictureSize, solid);
    if (c.garbage) {
      for (const char* name : kPictures) std::ofstream(dir / name, std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    }
    resetFrame();
    loadCamera();
    const std::vector<uint8_t> before = framePixels();
    for (int frame = 0; frame < 2; ++frame) flare({0, 0, 10});
    EXPECT_EQ(lensFlaresLoaded(), c.drawn) << c.name;
    EXPECT_EQ(largestDifference(before, framePixels()) != 0, c.drawn) << c.name;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
  }
}

TEST_F(LensFlareTest, FrameStateIsLeftAsFound) {
  writeAllPictures();
  loadCamera();
  flare({1, 1, 10});
  EXPECT_TRUE(renderStateCache->cullFace());
  EXPECT_EQ(renderStateCache->enabledUnits(), 0u);
  EXPECT_EQ(renderStateCache->matrixMode(), GLenum(GL_MODELVIEW));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  float projection[16] = {};
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(projection[i], camera.projectionMatrix()[i]);
}

TEST_F(LensFlareTest, DataDirectoryComesFromTheEnvironmentElseTheBuild) {
  EXPECT_EQ(lensFlareDataDir(), dir.string());
  setenv("KRV_DATA_DIR", "", 1);
  EXPECT_EQ(lensFlareDataDir(), KRV_DATA_DIR);
  unsetenv("KRV_DATA_DIR");
  EXPECT_EQ(lensFlareDataDir(), KRV_DATA_DIR);
}

}  // namespace
