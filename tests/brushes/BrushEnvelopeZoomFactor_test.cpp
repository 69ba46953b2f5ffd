// The zoom brush on a scene's camera, through the process-wide scene stock.
// It draws nothing, so no OpenGL is needed.

#include <gtest/gtest.h>

#include <memory>

#include "brushes/BrushEnvelopeZoomFactor.h"
#include "render/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/TransformNode.h"
#include "show/SceneStock.h"

namespace {

// A near rectangle of 0.5 x 0.375 at distance 1: zoom 1 / 0.375, aspect 4:3.
Camera wideCamera() { return Camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1.0f, 100.0f, 0.5f, 0.375f); }

float zoomOf(const Camera& camera) { return camera.nearDist() / camera.halfHeight(); }

class ZoomBrushTest : public ::testing::Test {
 protected:
  void TearDown() override { krv::sceneStock().clear(); }

  // A scene with two cameras, stored in the stock as loaded in the foreground.
  Scene* addScene(const std::string& name) {
    auto scene = std::make_unique<Scene>();
    scene->setRoot(new TransformNode(scene.get()));
    for (int i = 0; i < 2; ++i) (new CameraNode(wideCamera(), scene.get()))->attachTo(scene->root());
    Scene* kept = scene.get();
    krv::sceneStock().add(name, new krv::SceneStockEntry(name, std::move(scene)));
    return kept;
  }
};

TEST_F(ZoomBrushTest, SetsTheEnvelopeAsTheZoomOfTheIndexedCamera) {
  Scene* scene = addScene("zoom.krv");
  ASSERT_EQ(scene->cameras().size(), 2u);
  krv::BrushEnvelopeZoomFactor brush("zoom.krv", 1);
  brush.zoom.addKey(0.0f, 0.5f);
  brush.zoom.addKey(2.0f, 1.0f);

  const struct {
    float time;  // seconds
    float zoom;
  } frames[] = {{0.0f, 0.5f}, {2.0f, 1.0f}, {5.0f, 1.0f}};
  for (const auto& f : frames) {
    brush.render(f.time);
    const Camera& zoomed = *scene->cameras()[1];
    EXPECT_FLOAT_EQ(zoomOf(zoomed), f.zoom) << f.time;
    EXPECT_FLOAT_EQ(zoomed.halfWidth() / zoomed.halfHeight(), 0.5f / 0.375f) << "the aspect stays";
    EXPECT_FLOAT_EQ(zoomed.nearDist(), 1.0f);
    EXPECT_FLOAT_EQ(zoomed.farDist(), 100.0f);
  }
  EXPECT_FLOAT_EQ(scene->cameras()[0]->halfHeight(), 0.375f) << "the other camera is untouched";
}

TEST_F(ZoomBrushTest, SkipsFramesWithoutASceneACameraOrAPositiveZoom) {
  krv::BrushEnvelopeZoomFactor absent("absent.krv", 0);
  absent.zoom.addKey(0.0f, 2.0f);
  absent.render(0.0f);  // no such scene: nothing happens

  // A background entry whose loader has not finished: no scene yet.
  krv::sceneStock().add("loading.krv", new krv::SceneStockEntry("loading.krv"));
  krv::BrushEnvelopeZoomFactor loading("loading.krv", 0);
  loading.zoom.addKey(0.0f, 2.0f);
  loading.render(0.0f);

  Scene* scene = addScene("zoom.krv");
  const struct {
    int32_t camera;
    float zoom;
  } skipped[] = {{2, 2.0f}, {-1, 2.0f}, {0, 0.0f}, {0, -1.0f}};
  for (const auto& s : skipped) {
    krv::BrushEnvelopeZoomFactor brush("zoom.krv", s.camera);
    brush.zoom.addKey(0.0f, s.zoom);
    brush.render(0.0f);
    for (const Camera* camera : scene->cameras()) EXPECT_FLOAT_EQ(camera->halfHeight(), 0.375f) << s.camera << " " << s.zoom;
  }
}

}  // namespace
