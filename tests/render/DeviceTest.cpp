// The render device and the state cache on real Mesa, through a headless
// EGL surface: both binding stages against the system libraries, pixels read
// back, and state-cache call sequences forwarded to the driver.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Headless.h"
#include "render/GL.h"
#include "render/GLBinding.h"
#include "render/KV_3Ddevice.h"
#include "render/RenderStateCache.h"
#include "tests/support/CannotRun.h"
#include "tests/support/RecordingGL.h"

namespace {

// Each test gets a fresh 64 x 64 headless surface on a reset binding; where no headless OpenGL
// opens, the test goes through KRV_CANNOT_RUN with the surface's error text instead of failing an
// assertion.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the flags and slots a previous test bound, so the device binds from scratch.
    resetGLBinding();
    std::string error;
    surface = platform::HeadlessSurface::open(64, 64, &error);
    if (!surface) KRV_CANNOT_RUN("no headless OpenGL: " + error);
  }
  void TearDown() override {
    // The device is released and destroyed before the surface whose device context it was built
    // on.
    if (device) device->release();
    device.reset();
    surface.reset();
    // Undoes the 8-bit override that PaletteDesktopHasNoPixelFormat sets, so it cannot reach later
    // tests.
    overrideDesktopColorBits(0);
    resetGLBinding();
  }

  // Construction errors arrive as a thrown EError; FAIL only leaves this helper, so callers wrap
  // it in ASSERT_NO_FATAL_FAILURE to stop the test too.
  void openDevice() {
    try {
      device = std::make_unique<KV_3Ddevice>(surface->deviceContext());
    } catch (KV_3Ddevice::EError error) {
      FAIL() << "device creation failed with EError " << int(error);
    }
  }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
};

TEST_F(DeviceTest, BindsMesaAndClearsToAColour) {
  ASSERT_NO_FATAL_FAILURE(openDevice());
  EXPECT_EQ(device->colorBits, 32);
  EXPECT_EQ(device->highColor, 1);
  EXPECT_NE(device->hglrc, nullptr);
  EXPECT_EQ(has_GL, 1);
  EXPECT_EQ(has_GLU, 1);
  EXPECT_EQ(has_ARB_multitexture, 1);
  EXPECT_NE(glActiveTextureARB, nullptr);
  EXPECT_FALSE(glDriverInfo().renderer.empty());
  EXPECT_GT(glDriverInfo().major, 0);

  glViewport(0, 0, 64, 64);
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  device->swapBuffers();
  unsigned char pixel[4] = {};
  glReadPixels(10, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  // 0.5 of 255 is 127.5, so the driver may round green to 127 or 128.
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The frame loop turns culling on through the state cache, which takes a
// request that matches its belief as redundant: a new context must already
// agree with what the cache believes.
TEST_F(DeviceTest, NewContextAgreesWithTheStateCacheOnCulling) {
  ASSERT_NO_FATAL_FAILURE(openDevice());
  EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), renderStateCache->cullFace());
  GLint face = 0;
  glGetIntegerv(GL_CULL_FACE_MODE, &face);
  EXPECT_EQ(GLenum(face), renderStateCache->cullFaceMode());
}

TEST_F(DeviceTest, PaletteDesktopHasNoPixelFormat) {
  overrideDesktopColorBits(8);
  try {
    // Built directly rather than through openDevice, since the constructor is expected to throw
    // kPixelFormatFailed, whose value is 1.
    KV_3Ddevice failing(surface->deviceContext());
    ADD_FAILURE() << "an 8-bit desktop got a device";
  } catch (KV_3Ddevice::EError error) {
    EXPECT_EQ(error, KV_3Ddevice::kPixelFormatFailed);
    EXPECT_EQ(int(error), 1);
  }
}

TEST_F(DeviceTest, StateCacheSendsOnlyChangesToTheDriver) {
  ASSERT_NO_FATAL_FAILURE(openDevice());
  GLuint textures[2] = {};
  glGenTextures(2, textures);
  RenderStateCache cache;
  {
    // Records only the listed calls and, with forward set, still passes them to Mesa so the checks
    // after the block see them. The first bind of 0 and the bind of textures[0] go out, the repeat
    // does not, and unit 1's bind adds the third and the one unit switch; mask 0b10 enables
    // texturing on unit 1 only.
    RecordingGL gl({"glBindTexture", "glActiveTextureARB", "glClientActiveTextureARB", "glEnable"},
                   /*forward=*/true);
    cache.bindTexture(0, 0);
    cache.bindTexture(0, textures[0]);
    cache.bindTexture(0, textures[0]);
    cache.bindTexture(1, textures[1]);
    cache.setTextureUnits(0b10);
    EXPECT_EQ(gl.count("glBindTexture"), 3u);
    EXPECT_EQ(gl.count("glActiveTextureARB"), 1u);
    EXPECT_EQ(gl.count("glEnable"), 1u);
  }
  // Unit 1 is still active after the block, so this reads unit 1's binding; unit 0 is checked only
  // after an explicit switch.
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, GLint(textures[1]));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, GLint(textures[0]));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glDeleteTextures(2, textures);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceTest, WithoutMultitextureUnitsCollapseOntoTheCurrentOne) {
  ASSERT_NO_FATAL_FAILURE(openDevice());
  // Cleared after the device bound it, so the cache issues no unit switches: mask 2 selects unit
  // 1, but its enable lands on whichever unit is current.
  has_ARB_multitexture = 0;
  RenderStateCache cache;
  {
    RecordingGL gl({"glActiveTextureARB", "glClientActiveTextureARB", "glEnable"}, /*forward=*/true);
    cache.setTextureUnits(2);
    EXPECT_EQ(gl.calls(), (std::vector<GLCall>{{"glEnable", {GL_TEXTURE_2D}}}));
  }
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "enabled on unit 0";
}

}  // namespace
