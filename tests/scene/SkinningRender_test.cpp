// A skin drawn on real Mesa: the deformed positions reach the vertex arrays
// every frame, after the arrays were first built from earlier positions.

#include <gtest/gtest.h>

#include <memory>

#include "render/MeshPrimitive.h"
#include "scene/Surface.h"
#include "scene/KeyframeHandler.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/TransformNode.h"
#include "tests/scene/SceneGraphTestSupport.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/HeadlessGL.h"

namespace {

constexpr int kWidth = 800;   // pixels
constexpr int kHeight = 600;  // pixels

class SkinningRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = openHeadlessDevice(kWidth, kHeight, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glViewport(0, 0, kWidth, kHeight);
  }

  void TearDown() override {
    if (device) {
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    closeHeadlessDevice(surface, device);
  }

  static void draw(Scene& scene) {
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.animate(0);
    scene.render();
  }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
};

TEST_F(SkinningRenderTest, TheDrawnMeshFollowsItsBoneEachFrame) {
  Scene scene;
  auto surfaceMaterial = std::make_unique<Surface>("red", &scene);
  surfaceMaterial->setColour({1, 0, 0, 1});
  scene.addMaterial(std::move(surfaceMaterial));
  auto* root = new TransformNode(&scene);
  scene.setRoot(root);
  (new CameraNode(Camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1.0f, 100.0f, 0.5f, 0.375f), &scene))->attachTo(root);
  scene.setCamera(0);
  const int32_t source = scene.addPrimitive(graph_test::cubeMesh({0, 0, 0}, 1.0f, "red"));
  auto* skin = new SkinNode(&scene);
  skin->attachTo(root);
  skin->setSource(static_cast<MeshPrimitive*>(scene.primitive(source)));
  // One bone through the cube along +Z; its transform sits at the rest
  // placement plus a movement set per frame.
  auto* carrier = new TransformNode(&scene);
  carrier->attachTo(skin);
  auto* bone = new BoneNode(&scene);
  bone->restPosition = {0, 0, -1};
  bone->restLength = 2.0f;
  bone->skin = skin;
  bone->attachTo(carrier);
  scene.prepare();

  const Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255};
  carrier->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(0, 0, -1)));
  draw(scene);
  EXPECT_EQ(HeadlessGL::readPixel(400, 300), red) << "at rest, in the middle";
  // Carried 3 units along X, the cube leaves the middle for one side (which
  // one is the projection's business).
  carrier->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(3, 0, -1)));
  draw(scene);
  EXPECT_EQ(HeadlessGL::readPixel(400, 300), black) << "moved away from the middle";
  const bool left = HeadlessGL::readPixel(400 - 300, 300) == red;
  const bool right = HeadlessGL::readPixel(400 + 300, 300) == red;
  EXPECT_NE(left, right) << "drawn on one side only";
  // Back again: the arrays take the positions of this frame once more.
  carrier->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(0, 0, -1)));
  draw(scene);
  EXPECT_EQ(HeadlessGL::readPixel(400, 300), red);
}

}  // namespace
