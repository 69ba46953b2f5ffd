// Drawing scenes: the material order of the buckets (through a recording GL
// table), and whole scenes on real Mesa read back by pixels: a cube where
// the projection puts it, the camera switch, opaque materials before
// transparent ones, fog on far pixels, and lens flares.

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "render/GL.h"
#include "render/GLBinding.h"
#include "render/KV_3Ddevice.h"
#include "render/LensFlare.h"
#include "render/RenderStateCache.h"
#include "render/RetainedModeData.h"
#include "scene/Mat_LW.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"
#include "tests/scene/SceneGraphTestSupport.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/RecordingGL.h"

namespace {

namespace fs = std::filesystem;

// --- Material order, through a recording GL table ----------------------------------

// A material that records its draws instead of drawing.
class RecordingSurface : public Surface {
 public:
  RecordingSurface(const std::string& name, Scene* scene, bool transparent, int32_t layer1, int32_t layer2,
                   std::vector<std::string>* drawn)
      : Surface(name, scene), transparent_(transparent), layer1_(layer1), layer2_(layer2), drawn_(drawn) {}
  bool isTransparent() const override { return transparent_; }
  int32_t layerTexture(int layer) const override { return layer == 1 ? layer1_ : layer2_; }
  void draw(RetainedModeData::Bucket& bucket, int32_t extraFlags) override {
    drawn_->push_back(name + ":" + std::to_string(bucket.size()) + ":" + std::to_string(extraFlags));
  }

 private:
  bool transparent_;
  int32_t layer1_, layer2_;
  std::vector<std::string>* drawn_;  // not owned
};

class NullElement : public RetainedModeData::Element {
 public:
  bool bindPositions() override { return true; }
  bool bindColours() override { return false; }
  bool bindTexCoords(int) override { return false; }
  bool bindThirdArray() override { return false; }
  void draw(int32_t) override {}
};

struct FreshGLTable {
  FreshGLTable() { resetGLBinding(); }
  ~FreshGLTable() { resetGLBinding(); }
};

TEST(BucketOrder, SecondLayerThenFirstLayerThenOpaqueFirst) {
  struct Material {
    const char* name;
    bool transparent;
    int32_t layer1, layer2;
    int entries;
  };
  struct Case {
    const char* what;
    std::vector<Material> materials;  // in scene order
    std::vector<std::string> drawn;   // "name:entries:extra flags"
  };
  const Case cases[] = {
      {"same textures: opaque before transparent",
       {{"glass", true, -1, -1, 1}, {"wall", false, -1, -1, 2}},
       {"wall:2:0", "glass:1:0"}},
      {"first layer ascending, no texture first",
       {{"a", false, 3, -1, 1}, {"b", false, -1, -1, 1}, {"c", false, 0, -1, 1}},
       {"b:1:0", "c:1:0", "a:1:0"}},
      {"second layer before first layer before transparency",
       {{"a", false, 0, 5, 1}, {"b", false, 7, -1, 1}, {"c", true, -1, -1, 1}},
       {"c:1:0", "b:1:0", "a:1:0"}},
      {"equal keys keep scene order", {{"a", false, 1, 1, 1}, {"b", false, 1, 1, 1}}, {"a:1:0", "b:1:0"}},
      {"large and negative indices",
       {{"a", false, 256, -1, 1}, {"b", false, 1, -1, 1}, {"c", false, -1, -1, 1}, {"d", false, 65536, -1, 1}},
       {"c:1:0", "b:1:0", "a:1:0", "d:1:0"}},
      {"empty buckets are not drawn", {{"a", false, -1, -1, 0}, {"b", true, -1, -1, 1}}, {"b:1:0"}},
  };
  FreshGLTable table;
  RecordingGL gl({"glEnable", "glDisable", "glCullFace", "glFrontFace", "glDepthFunc", "glMatrixMode",
                  "glLoadMatrixf"});
  const Camera camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1, 100, 1, 1);
  for (const Case& c : cases) {
    Scene scene;
    std::vector<std::string> drawn;
    for (const Material& m : c.materials)
      scene.addMaterial(
          std::make_unique<RecordingSurface>(m.name, &scene, m.transparent, m.layer1, m.layer2, &drawn));
    RetainedModeData buckets(&scene, scene.materials().size());
    for (size_t i = 0; i < c.materials.size(); ++i)
      for (int e = 0; e < c.materials[i].entries; ++e)
        buckets.add(int32_t(i), std::make_unique<NullElement>(), 0, Matrix44());
    // A cache that knows nothing but a new context's state: the draw's
    // frame state shows in the calls it sends.
    resetRenderStateCache();
    gl.clear();
    buckets.draw(camera);
    EXPECT_EQ(drawn, c.drawn) << c.what;
    for (const RetainedModeData::Bucket& bucket : buckets.buckets) EXPECT_TRUE(bucket.empty()) << c.what;
    // The fixed state and the camera's matrices come first.
    EXPECT_EQ(gl.callsTo("glFrontFace"), (std::vector<GLCall>{{"glFrontFace", {double(GL_CW)}}})) << c.what;
    EXPECT_EQ(gl.callsTo("glDepthFunc"), (std::vector<GLCall>{{"glDepthFunc", {double(GL_LEQUAL)}}})) << c.what;
    EXPECT_EQ(gl.count("glLoadMatrixf"), 2u) << c.what;
  }
}

// --- Whole scenes on Mesa -------------------------------------------------------------

constexpr int kWidth = 800;   // pixels
constexpr int kHeight = 600;  // pixels
const Rgba kBackground{0, 0, 255, 255};

// A camera at (0, 0, -10) looking at the origin, 4:3 like the drawable.
Camera frontCamera() { return Camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1.0f, 100.0f, 0.5f, 0.375f); }

class SceneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = openHeadlessDevice(kWidth, kHeight, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
    // The frame state the frame loop gives every brush, which the render
    // state cache takes for granted: back faces culled.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glViewport(0, 0, kWidth, kHeight);
    clear();
  }

  void TearDown() override {
    if (device) {
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    closeHeadlessDevice(surface, device);
  }

  static void clear() {
    glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // A plain material of colour `rgb`; returns its name.
  static std::string addSurface(Scene& scene, const std::string& name, const Vector3& rgb) {
    auto surface = std::make_unique<Surface>(name, &scene);
    surface->setColour({rgb, 1.0f});
    scene.addMaterial(std::move(surface));
    return name;
  }

  // A cube drawn with the material named `material`, placed at `position`
  // under the root. The scene's preparation gives it its material index.
  static ShapeNode* addCube(Scene& scene, const Vector3& position, float halfSize, const std::string& material) {
    const int32_t index = scene.addPrimitive(graph_test::cubeMesh({0, 0, 0}, halfSize, material));
    auto* place = new TransformNode(&scene);
    place->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(position));
    place->attachTo(scene.root());
    auto* shape = new ShapeNode(&scene, index);
    shape->attachTo(place);
    return shape;
  }

  // A scene with a root transform and one camera node, `camera`.
  static std::unique_ptr<Scene> makeScene(const Camera& camera = frontCamera()) {
    auto scene = std::make_unique<Scene>();
    scene->setRoot(new TransformNode(scene.get()));
    (new CameraNode(camera, scene.get()))->attachTo(scene->root());
    scene->setCamera(0);
    return scene;
  }

  static void draw(Scene& scene, float time = 0.0f) {
    // Once per scene, as after loading.
    if (!scene.primitives().empty() && scene.primitives()[0]->materialIndices.empty()) scene.prepare();
    clear();
    scene.animate(time);
    scene.render();
  }

  static Rgba pixel(int x, int y) { return HeadlessGL::readPixel(x, y); }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
};

TEST_F(SceneRenderTest, CubeLandsWhereTheProjectionSaysAndCameraSwitches) {
  auto scene = makeScene();
  // A second camera looking away from the cube.
  (new CameraNode(Camera({0, 0, -10}, {0, 0, -20}, {0, 1, 0}, 1.0f, 100.0f, 0.5f, 0.375f), scene.get()))
      ->attachTo(scene->root());
  const Rgba red{255, 0, 0, 255};
  addCube(*scene, {0, 0, 0}, 1.0f, addSurface(*scene, "red", {1, 0, 0}));
  draw(*scene);

  // The front face (z = -1, 9 units from the eye) spans x = 400 +- 400 x 2/9
  // (311 to 489) and y = 300 +- 300 x 2.667/9 (211 to 389). The back face,
  // 11 units away, would only reach 473 and 373: a pixel between the two
  // edges tells that the faces turned to the camera are the ones drawn.
  const struct {
    int x, y;
    bool inside;
  } probes[] = {
      {400, 300, true}, {480, 300, true},  {320, 300, true},  {400, 380, true},  {400, 220, true},
      {497, 300, false}, {303, 300, false}, {400, 397, false}, {400, 203, false}, {10, 10, false},
  };
  for (const auto& p : probes)
    EXPECT_EQ(pixel(p.x, p.y), p.inside ? red : kBackground) << p.x << ", " << p.y;

  scene->setCamera(1);
  draw(*scene);
  EXPECT_EQ(scene->currentCamera(), 1);
  EXPECT_EQ(pixel(400, 300), kBackground) << "the second camera looks away";
  scene->setCamera(0);
  draw(*scene);
  EXPECT_EQ(pixel(400, 300), red);

  // The frame state is left as the brushes expect it.
  EXPECT_TRUE(renderStateCache->cullFace());
  EXPECT_EQ(renderStateCache->cullFaceMode(), GLenum(GL_BACK));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(SceneRenderTest, AnimatedCubeFollowsItsEnvelopes) {
  auto scene = makeScene();
  ShapeNode* cube = addCube(*scene, {0, 0, 0}, 1.0f, addSurface(*scene, "red", {1, 0, 0}));
  // Moves from x = -2 to x = 2 over one second.
  static_cast<TransformNode*>(cube->parent())->setPositionHandler(graph_test::linearMove({-2, 0, 0}, {2, 0, 0}));
  const Rgba red{255, 0, 0, 255};
  // At 0 s the cube's front face spans x = 400 + 400 x 2 x (-3..-1) / 9,
  // 133 to 311.
  draw(*scene, 0.0f);
  EXPECT_EQ(pixel(400, 300), kBackground);
  EXPECT_EQ(pixel(400 - 178, 300), red);
  draw(*scene, 0.5f);
  EXPECT_EQ(pixel(400, 300), red);
  draw(*scene, 1.0f);
  EXPECT_EQ(pixel(400 + 178, 300), red);
  EXPECT_EQ(pixel(400 - 178, 300), kBackground);
}

TEST_F(SceneRenderTest, OpaqueMaterialsAreDrawnBeforeTransparentOnes) {
  // A half transparent green square in front of a red wall. Drawn first, the
  // glass would write no depth and the wall would cover it: the pixel would
  // be pure red. Drawn after the wall it mixes with it. Either order of the
  // materials in the scene gives the mix.
  for (bool glassFirst : {true, false}) {
    auto scene = makeScene();
    auto addGlass = [&] {
      auto glass = std::make_unique<Mat_LW>("glass", scene.get());
      glass->setColour({0, 1, 0, 1});
      glass->transparency = 0.5f;
      scene->addMaterial(std::move(glass));
    };
    if (glassFirst) addGlass();
    addSurface(*scene, "wall", {1, 0, 0});
    if (!glassFirst) addGlass();
    addCube(*scene, {0, 0, -5}, 0.5f, "glass");
    addCube(*scene, {0, 0, 5}, 3.0f, "wall");
    draw(*scene);
    const Rgba mix = pixel(400, 300);
    EXPECT_NEAR(mix.r, 128, 2) << "glass first in the scene: " << glassFirst;
    EXPECT_NEAR(mix.g, 128, 2) << "glass first in the scene: " << glassFirst;
    EXPECT_EQ(mix.b, 0);
  }
}

TEST_F(SceneRenderTest, FogChangesFarPixels) {
  auto scene = makeScene();
  const std::string white = addSurface(*scene, "white", {1, 1, 1});
  addCube(*scene, {-1, 0, -5}, 1.0f, white);            // front face 4 units away: x 0 to 400
  addCube(*scene, {3, 0, 40}, 2.0f, white);             // front face 48 units away: x 432 to 464
  ShapeNode* clear = addCube(*scene, {0, 5, 40}, 2.0f, white);  // above it, drawn without fog
  clear->renderFlags = RenderableNode::kRenderNoFog;
  scene->fogStart = 10.0f;
  scene->fogEnd = 60.0f;
  scene->fogColour = {0, 0, 0, 1};
  const int nearX = 200, farX = 448, farY = 300, clearY = 300 + int(300 * (5 / 0.375f) / 48.0f);
  const Rgba white8{255, 255, 255, 255};

  draw(*scene);
  EXPECT_EQ(pixel(nearX, 300), white8);
  EXPECT_EQ(pixel(farX, farY), white8);

  scene->fogEnabled = 1;
  draw(*scene);
  EXPECT_EQ(pixel(nearX, 300), white8) << "nearer than the fog start";
  const Rgba far = pixel(farX, farY);
  // Linear fog at 48 to 50 units: (60 - d) / 50 of the object's colour.
  EXPECT_GT(far.r, 40);
  EXPECT_LT(far.r, 70);
  EXPECT_EQ(far.r, far.g);
  EXPECT_EQ(pixel(400, clearY), white8) << "a shape flagged against fog";
  EXPECT_FALSE(glIsEnabled(GL_FOG)) << "fog is switched off after the scene";
}

// --- Lens flares ---------------------------------------------------------------------

class SceneFlareTest : public SceneRenderTest {
 protected:
  void SetUp() override {
    SceneRenderTest::SetUp();
    if (IsSkipped()) return;
    dir = fs::temp_directory_path() / ("krv_scene_flare_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Only the glow: a grey square, opaque in its middle.
    FIBITMAP* glow = FreeImage_Allocate(32, 32, 8);
    RGBQUAD* palette = FreeImage_GetPalette(glow);
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (int y = 0; y < 32; ++y) std::memset(FreeImage_GetScanLine(glow, y), 255, 32);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, glow, (dir / "Flare-Glow.PNG").c_str()));
    FreeImage_Unload(glow);
    setenv("KRV_DATA_DIR", dir.c_str(), 1);
    releaseLensFlares();
  }
  void TearDown() override {
    unsetenv("KRV_DATA_DIR");
    SceneRenderTest::TearDown();
    if (!dir.empty()) fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(SceneFlareTest, LightWithAFlareDrawsItWhenVisible) {
  const struct {
    const char* what;
    uint8_t hasFlare;
    Vector3 light;
    bool glows;
  } cases[] = {
      {"visible, with flare", 1, {0, 0, 0}, true},
      {"visible, without flare", 0, {0, 0, 0}, false},
      {"hidden behind the wall", 1, {0, 0, 20}, false},
      {"behind the camera", 1, {0, 0, -20}, false},
  };
  for (const auto& c : cases) {
    auto scene = makeScene();
    addCube(*scene, {0, 0, 15}, 3.0f, addSurface(*scene, "wall", {0, 0, 0}));  // black
    LightParams params;
    params.hasFlare = c.hasFlare;
    (new LightNode(params, c.light, scene.get()))->attachTo(scene->root());
    draw(*scene);
    // The glow covers the screen centre when the light is there.
    const Rgba centre = pixel(400, 300);
    EXPECT_EQ(centre.r > 100, c.glows) << c.what << ": " << centre;
  }
  EXPECT_TRUE(lensFlaresLoaded());
}

}  // namespace
