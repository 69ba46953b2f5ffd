// The scene and mesh brushes on real Mesa through a headless EGL surface,
// tested by the pixels they leave: the scene brush's view rectangle, its
// clearing, its stencil confinement, its camera choice and its wait for a
// background load; the mesh brush's framing from the mesh size, its rotation
// curves and its depth reset; a mesh drawn into a scene's view with the
// scene's depth. Every brush leaves the frame state as it found it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brushes/BrushMesh.h"
#include "brushes/BrushMeshInScene.h"
#include "brushes/BrushScene.h"
#include "render/Camera.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/Material.h"
#include "render/MeshPiece.h"
#include "render/MeshPrimitive.h"
#include "render/RenderStateCache.h"
#include "render/RobustMesh.h"
#include "scene/KeyframeHandler.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"
#include "show/Brush.h"
#include "show/MeshStock.h"
#include "show/SceneStock.h"
#include "tests/brushes/BrushTestSupport.h"
#include "tests/scene/SceneGraphTestSupport.h"

namespace {

using namespace brushtest;

const Rgba kBlue{0, 0, 255, 255};   // the scenes' background colour
const Rgba kRed{255, 0, 0, 255};    // the scenes' cube
const Rgba kGreen{0, 255, 0, 255};  // the second camera's cube
const Rgba kGrey{128, 128, 128, 255};
constexpr float kGreyLevel = 128.0f / 255.0f;

// A camera at (0, 0, -10) looking at the origin, 4:3 like the screen. A cube
// of half size 1 at the origin covers x 311..489 and y 211..389 of a
// full-screen view.
Camera frontCamera() { return Camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1.0f, 100.0f, 0.5f, 0.375f); }

// A plain scene material of colour `rgb`.
void addSurface(Scene& scene, const std::string& name, const Vector3& rgb) {
  auto surface = std::make_unique<Surface>(name, &scene);
  surface->setColour({rgb, 1.0f});
  scene.addMaterial(std::move(surface));
}

// A cube of the scene material `material` at `position` under the root.
void addCube(Scene& scene, const Vector3& position, float halfSize, const std::string& material) {
  const int32_t index = scene.addPrimitive(graph_test::cubeMesh({0, 0, 0}, halfSize, material));
  auto* place = new TransformNode(&scene);
  place->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(position));
  place->attachTo(scene.root());
  (new ShapeNode(&scene, index))->attachTo(place);
}

// A blue scene with a red cube of half size `cubeHalf` at the origin seen by
// the front camera (camera 0) and a green cube at (0, 0, -20) seen by a
// second camera at the same place looking the other way (camera 1).
std::unique_ptr<Scene> makeScene(float cubeHalf = 1.0f) {
  auto scene = std::make_unique<Scene>();
  scene->setRoot(new TransformNode(scene.get()));
  scene->colourB = {0, 0, 1, 1};
  (new CameraNode(frontCamera(), scene.get()))->attachTo(scene->root());
  (new CameraNode(Camera({0, 0, -10}, {0, 0, -20}, {0, 1, 0}, 1.0f, 100.0f, 0.5f, 0.375f), scene.get()))
      ->attachTo(scene->root());
  addSurface(*scene, "red", {1, 0, 0});
  addSurface(*scene, "green", {0, 1, 0});
  addCube(*scene, {0, 0, 0}, cubeHalf, "red");
  addCube(*scene, {0, 0, -20}, 1.0f, "green");
  return scene;
}

// --- Meshes for the mesh brushes ---------------------------------------------------

// A square face of a mesh: its corners in order, front facing where
// (c1 - c0) x (c2 - c0) points, with its material slot.
struct Face {
  Vector3 corners[4];
  int32_t slot;
};

// The square of half size `h` around `centre` in the plane z = centre.z,
// turned towards +z.
Face squareTowardsZ(const Vector3& centre, float h, int32_t slot) {
  return {{centre + Vector3{-h, -h, 0}, centre + Vector3{h, -h, 0}, centre + Vector3{h, h, 0},
           centre + Vector3{-h, h, 0}},
          slot};
}

// The six faces of a cube of half size `h` around `centre`, turned outwards,
// in the order +x, -x, +y, -y, +z, -z, with slots `firstSlot` onwards.
std::vector<Face> cubeFaces(const Vector3& centre, float h, int32_t firstSlot) {
  const std::vector<Vector3> corners = graph_test::cubeTriangles(centre, h);
  std::vector<Face> faces;
  // Each face comes as two triangles (0, 1, 2) and (0, 2, 3) of its quad.
  for (size_t f = 0; f < corners.size() / 6; ++f) {
    const Vector3* t = &corners[f * 6];
    faces.push_back({{t[0], t[1], t[2], t[5]}, firstSlot + int32_t(f)});
  }
  return faces;
}

// A mesh of `faces`, plus, when `boundsSlot` is not negative, one triangle
// of that slot through the corners `low` and `high` (it sets the mesh's box).
// Corner normals are computed, as the object reader's meshes have them.
std::unique_ptr<MeshPrimitive> makeMesh(const std::vector<Face>& faces, int32_t boundsSlot = -1,
                                        const Vector3& low = {}, const Vector3& high = {}) {
  std::vector<Vector3> positions;
  std::vector<int32_t> triangles;
  std::vector<int32_t> slots;
  int32_t slotCount = boundsSlot + 1;
  for (const Face& face : faces) {
    const auto base = int32_t(positions.size());
    positions.insert(positions.end(), std::begin(face.corners), std::end(face.corners));
    triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    slots.insert(slots.end(), {face.slot, face.slot});
    slotCount = std::max(slotCount, face.slot + 1);
  }
  if (boundsSlot >= 0) {
    const auto base = int32_t(positions.size());
    positions.insert(positions.end(), {low, high, {high.x, low.y, low.z}});
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
    slots.push_back(boundsSlot);
  }
  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(std::move(positions), std::move(triangles), std::move(slots), uint32_t(slotCount));
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->rebuild(true, krv::RobustMesh::kComputeNormals);
  return primitive;
}

// A lit material of one pure colour: its hue survives any lighting.
std::unique_ptr<krv::Mat_Lit> litMaterial(const Vector3& rgb) {
  auto material = std::make_unique<krv::Mat_Lit>();
  material->ambient = {rgb, 1.0f};
  material->diffuse = {rgb, 1.0f};
  return material;
}

// A material that draws nothing and records the pieces and cameras it gets.
class RecordingMaterial : public krv::Material {
 public:
  void apply(const Camera& camera, const MeshPiece& piece) override {
    cameras.push_back(camera);
    triangles += piece.triangleCount;
  }
  std::vector<Camera> cameras;
  uint32_t triangles = 0;
};

// True when `pixel` has the hue of `rgb` (each channel on or off), lit or not.
bool hasHue(const Rgba& pixel, const Vector3& rgb) {
  const uint8_t channels[3] = {pixel.r, pixel.g, pixel.b};
  const float wanted[3] = {rgb.x, rgb.y, rgb.z};
  for (int c = 0; c < 3; ++c) {
    if (wanted[c] > 0.0f ? channels[c] < 40 : channels[c] > 8) return false;
  }
  return true;
}

// --- Fixture ---------------------------------------------------------------------------

class SceneBrushTest : public BrushGLTest {
 protected:
  void SetUp() override {
    BrushGLTest::SetUp();
    if (IsSkipped()) return;
    registerPersistentClasses();
  }

  void TearDown() override {
    // Their textures and vertex arrays belong to this context: gone before it is.
    krv::sceneStock().clear();
    krv::meshStock().clear();
    BrushGLTest::TearDown();
  }

  // Stores `scene` under `name` as loaded in the foreground.
  static Scene* addScene(const std::string& name, std::unique_ptr<Scene> scene) {
    scene->prepare();
    Scene* kept = scene.get();
    krv::sceneStock().add(name, new krv::SceneStockEntry(name, std::move(scene)));
    return kept;
  }

  static MeshPrimitive* addMesh(const std::string& name, std::unique_ptr<MeshPrimitive> mesh) {
    return krv::meshStock().add(name, mesh.release());
  }

  // Renders `brush` at `time` and checks that the frame state is as before.
  static void render(krv::Brush& brush, float time = 0.0f) {
    const FrameState before = captureFrameState();
    brush.render(time);
    EXPECT_EQ(captureFrameState(), before) << "the brush leaves the frame state as it found it";
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  // Keys on the first four channels, constant over time.
  static void setChannels(krv::Brush& brush, float c0, float c1, float c2, float c3) {
    const float values[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) brush.channels[i].addKey(0.0f, values[i]);
  }

  // A rectangle in screen units at depth `depth` (-1 near, 1 far) whose
  // colour is `grey` when given, else only its depth is written.
  static void drawDepthRect(float left, float bottom, float right, float top, float depth, bool grey) {
    RenderStateCache& cache = *renderStateCache;
    cache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    cache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    cache.setDepthFunc(GL_ALWAYS);
    if (!grey) cache.setColorMask(false, false, false, false);
    glColor4f(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(left, bottom, depth);
    glVertex3f(left, top, depth);
    glVertex3f(right, top, depth);
    glVertex3f(right, bottom, depth);
    glEnd();
    krv::setFrameState();
  }

  static std::vector<uint8_t> frame() { return colourBlock(0, 0, kWidth, kHeight); }
};

// --- Scene brush ------------------------------------------------------------------------

TEST_F(SceneBrushTest, SceneViewCoversTheRectangleOfItsChannels) {
  addScene("cube.krv", makeScene());
  const struct {
    const char* what;
    float channels[4];
    int x, y, width, height;  // the expected viewport, pixels from the bottom left
  } cases[] = {
      {"whole screen", {0, 0, 1, 1}, 0, 0, 800, 600},
      {"top-right quarter", {0.5f, 0, 0.5f, 0.5f}, 400, 300, 400, 300},
      {"bottom-left, 0.25 x 0.5", {0, 0.5f, 0.25f, 0.5f}, 0, 0, 200, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetFrame(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    krv::BrushScene brush("cube.krv");
    setChannels(brush, c.channels[0], c.channels[1], c.channels[2], c.channels[3]);
    render(brush);

    // Inside the view the background or the cube, outside it nothing changed.
    const std::vector<uint8_t> pixels = frame();
    int outsideChanged = 0, insideWrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        const Rgba pixel{p[0], p[1], p[2], p[3]};
        const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
        if (!inside && pixel != kGrey) ++outsideChanged;
        if (inside && pixel != kBlue && pixel != kRed) ++insideWrong;
      }
    }
    EXPECT_EQ(outsideChanged, 0);
    EXPECT_EQ(insideWrong, 0);
    // The cube (a fifth of the view's width and height, 178 / 800) in the
    // middle of the view, the background at its corners.
    const int cx = c.x + c.width / 2, cy = c.y + c.height / 2;
    EXPECT_EQ(pixelAt(cx, cy), kRed);
    EXPECT_EQ(pixelAt(cx + c.width * 85 / 800, cy), kRed);
    EXPECT_EQ(pixelAt(cx + c.width * 95 / 800, cy), kBlue);
    EXPECT_EQ(pixelAt(c.x, c.y), kBlue);
    EXPECT_EQ(pixelAt(c.x + c.width - 1, c.y + c.height - 1), kBlue);
  }
}

TEST_F(SceneBrushTest, WithoutColourClearingOnlyTheViewsDepthIsReset) {
  addScene("cube.krv", makeScene());
  resetFrame();
  // Grey at the nearest depth over the whole screen: without the depth
  // reset no part of the scene could pass the depth test.
  drawDepthRect(-1, -1, 1, 1, -1.0f, true);
  krv::BrushScene brush("cube.krv");
  brush.clearColour = false;
  setChannels(brush, 0.5f, 0, 0.5f, 0.5f);
  render(brush);

  EXPECT_EQ(pixelAt(600, 450), kRed) << "the cube passes the reset depth";
  EXPECT_EQ(pixelAt(410, 310), kGrey) << "the view keeps its colour";
  EXPECT_EQ(pixelAt(200, 150), kGrey) << "outside the view";
  EXPECT_EQ(pixelAt(600, 250), kGrey) << "below the view";
}

TEST_F(SceneBrushTest, StencilTestConfinesTheSceneToMarkedPixels) {
  addScene("cube.krv", makeScene());
  // A grey frame with stencil 1 on the left half of the screen.
  auto markLeftHalf = [] {
    resetFrame(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    RenderStateCache& cache = *renderStateCache;
    cache.setStencilTest(true);
    cache.setStencilFunc(GL_ALWAYS, 1, ~0u);
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    drawDepthRect(-1, -1, 0, 1, 1.0f, false);
  };
  markLeftHalf();
  const std::vector<uint8_t> stencil = stencilBlock(0, 0, kWidth, kHeight);
  ASSERT_EQ(stencil[size_t(300) * kWidth + 10], 1);
  ASSERT_EQ(stencil[size_t(300) * kWidth + 790], 0);

  krv::BrushScene brush("cube.krv");
  setChannels(brush, 0, 0, 1, 1);
  brush.stencilFunc = GL_EQUAL;
  brush.stencilRef = 1;
  render(brush);

  EXPECT_EQ(pixelAt(10, 10), kBlue);
  EXPECT_EQ(pixelAt(399, 599), kBlue);
  EXPECT_EQ(pixelAt(350, 300), kRed) << "the cube's left half";
  EXPECT_EQ(pixelAt(450, 300), kGrey) << "the cube's right half is not marked";
  EXPECT_EQ(pixelAt(400, 300), kGrey);
  EXPECT_EQ(pixelAt(790, 590), kGrey);
  EXPECT_EQ(stencilBlock(0, 0, kWidth, kHeight), stencil) << "the stencil is only tested";

  // Reference 0 gives the other half.
  markLeftHalf();
  brush.stencilRef = 0;
  render(brush);
  EXPECT_EQ(pixelAt(350, 300), kGrey);
  EXPECT_EQ(pixelAt(450, 300), kRed);
}

TEST_F(SceneBrushTest, CameraIndexPicksTheCamera) {
  addScene("two.krv", makeScene());
  const struct {
    int32_t camera;
    Rgba middle;
  } cases[] = {{0, kRed}, {1, kGreen}, {0, kRed}};
  for (const auto& c : cases) {
    resetFrame();
    krv::BrushScene brush("two.krv");
    setChannels(brush, 0, 0, 1, 1);
    brush.cameraIndex = c.camera;
    render(brush);
    EXPECT_EQ(pixelAt(400, 300), c.middle) << c.camera;
    EXPECT_EQ(pixelAt(10, 10), kBlue) << c.camera;
  }
}

TEST_F(SceneBrushTest, FramesWithoutASceneOrACameraDrawNothing) {
  addScene("cube.krv", makeScene());
  // A background load that fails (the file does not exist) ends with no scene.
  ASSERT_NE(krv::sceneStock().load(file("missing.krv").string(), true), nullptr);
  const struct {
    const char* what;
    std::string scene;
    int32_t camera;
    bool visible;
    float width;  // channel 2
    bool logged;  // an error is logged, once
  } cases[] = {
      {"invisible", "cube.krv", 0, false, 1.0f, false},
      {"no such scene", "absent.krv", 0, true, 1.0f, true},
      {"failed background load", file("missing.krv").string(), 0, true, 1.0f, true},
      {"camera index past the list", "cube.krv", 2, true, 1.0f, true},
      {"negative camera index", "cube.krv", -1, true, 1.0f, true},
      {"a view without width", "cube.krv", 0, true, 0.0f, false},
      {"a view of negative width", "cube.krv", 0, true, -0.5f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetFrame(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    const std::vector<uint8_t> before = frame();
    LogCapture log;
    krv::BrushScene brush(c.scene);
    brush.cameraIndex = c.camera;
    brush.visible = c.visible;
    setChannels(brush, 0, 0, c.width, 1);
    for (float time : {0.0f, 0.5f}) render(brush, time);
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(log.errors().size(), c.logged ? 1u : 0u);
  }
}

TEST_F(SceneBrushTest, SceneLoadingInTheBackgroundIsWaitedFor) {
  auto scene = makeScene();
  std::string error;
  const std::string path = file("cube.krv").string();
  ASSERT_TRUE(saveSceneFile(*scene, path, &error)) << error;
  krv::SceneStockEntry* entry = krv::sceneStock().load(path, true);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->background());

  resetFrame();
  krv::BrushScene brush(path);
  setChannels(brush, 0, 0, 1, 1);
  render(brush);
  ASSERT_NE(entry->scene(), nullptr);
  EXPECT_EQ(pixelAt(400, 300), kRed);
  EXPECT_EQ(pixelAt(10, 10), kBlue);
}

// --- Mesh brush ---------------------------------------------------------------------------

// The mesh of the framing tests: a square of half size 2.5 at z = 0 facing
// the viewer (slot 2) and a triangle of slot 1 that stretches the box from
// (-5, -1, -1) to (4, 9, 9). The larger absolute corner in lexicographic
// order is (5, 1, 1): R = 5, eye at 10, near 5, far 25, near half size 2.5.
// The square's edges project to +-2 x 2.5 / 10 = +-0.5 of the view.
std::unique_ptr<MeshPrimitive> framingMesh() {
  return makeMesh({squareTowardsZ({0, 0, 0}, 2.5f, 2)}, 1, {-5, -1, -1}, {4, 9, 9});
}

TEST_F(SceneBrushTest, MeshWithoutKeysIsFramedByItsSize) {
  addMesh("square.lwo", framingMesh());
  const std::unique_ptr<krv::Mat_Lit> red = litMaterial({1, 0, 0});
  RecordingMaterial bounds;
  const struct {
    const char* what;
    float channels[4];
    int x, y, width, height;  // the expected viewport, pixels from the bottom left
  } cases[] = {
      {"whole screen", {0, 0, 1, 1}, 0, 0, 800, 600},
      {"top-right quarter", {0.5f, 0.5f, 0.5f, 0.5f}, 400, 300, 400, 300},
      {"left half, full height", {-0.5f, 0, 0.5f, 1}, 0, 0, 400, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetFrame(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    krv::BrushMesh brush("square.lwo");
    // Slot 2 takes entry 0, slot 1 entry 1.
    brush.materials = {red.get(), &bounds};
    setChannels(brush, c.channels[0], c.channels[1], c.channels[2], c.channels[3]);
    render(brush);

    // The square spans the middle half of the view in both directions.
    const int left = c.x + c.width / 4, right = c.x + c.width * 3 / 4;
    const int bottom = c.y + c.height / 4, top = c.y + c.height * 3 / 4;
    const int cx = c.x + c.width / 2, cy = c.y + c.height / 2;
    const int mx = c.width / 80, my = c.height / 80;  // a margin of 1% of the view
    for (const auto& [x, y] : {std::pair{cx, cy}, {left + mx, cy}, {right - mx, cy}, {cx, bottom + my}, {cx, top - my}})
      EXPECT_TRUE(hasHue(pixelAt(x, y), {1, 0, 0})) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{left - mx, cy}, {right + mx, cy}, {cx, bottom - my}, {cx, top + my}})
      EXPECT_EQ(pixelAt(x, y), kGrey) << x << ", " << y;
  }

  // The camera the materials get: eye 2R, near R, far 5R, near half size R/2.
  ASSERT_FALSE(bounds.cameras.empty());
  EXPECT_GT(bounds.triangles, 0u);
  const Camera& camera = bounds.cameras.back();
  EXPECT_FLOAT_EQ(camera.eye().z, 10.0f);
  EXPECT_FLOAT_EQ(camera.nearDist(), 5.0f);
  EXPECT_FLOAT_EQ(camera.farDist(), 25.0f);
  EXPECT_FLOAT_EQ(camera.halfWidth(), 2.5f);
  EXPECT_FLOAT_EQ(camera.halfHeight(), 2.5f);
}

TEST_F(SceneBrushTest, ZoomMovesTheEyeButKeepsTheScale) {
  // The square at z = 0 seen from (z + 1) R with a projection scale of 2:
  // its edges at +-2 x 2.5 / ((z + 1) x 5) of the view.
  addMesh("square.lwo", framingMesh());
  const std::unique_ptr<krv::Mat_Lit> red = litMaterial({1, 0, 0});
  RecordingMaterial bounds;
  for (float zoom : {0.5f, 3.0f}) {
    SCOPED_TRACE(zoom);
    resetFrame(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    krv::BrushMesh brush("square.lwo");
    brush.materials = {red.get(), &bounds};
    brush.zoom.addKey(0.0f, zoom);
    setChannels(brush, 0, 0, 1, 1);
    render(brush);
    const float edge = 2.0f * 2.5f / ((zoom + 1.0f) * 5.0f);  // of the half view
    const int inside = 400 + int(400 * edge) - 4, outside = 400 + int(400 * edge) + 4;
    EXPECT_TRUE(hasHue(pixelAt(inside, 300), {1, 0, 0}));
    EXPECT_EQ(pixelAt(outside, 300), kGrey);
    EXPECT_FLOAT_EQ(bounds.cameras.back().nearDist(), zoom * 5.0f);
  }
}

TEST_F(SceneBrushTest, RotationCurvesTurnTheMesh) {
  // A cube of half size 0.5 with one colour per face, in a box that makes
  // R = 1: the eye at 2, the front face 1.5 away.
  const Vector3 colours[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  enum Side { kPlusX, kMinusX, kPlusY, kMinusY, kPlusZ, kMinusZ };
  addMesh("cube.lwo", makeMesh(cubeFaces({0, 0, 0}, 0.5f, 0), 6, {-1, -1, -1}, {1, 1, 1}));
  std::vector<std::unique_ptr<krv::Mat_Lit>> lit;
  RecordingMaterial bounds;
  std::vector<krv::Material*> materials;
  for (const Vector3& rgb : colours) materials.push_back(lit.emplace_back(litMaterial(rgb)).get());
  materials.push_back(&bounds);

  // The mesh is turned about x first, then y, then z (degrees).
  const struct {
    float x, y, z;
    Side facing;
  } cases[] = {
      {0, 0, 0, kPlusZ},   {0, 90, 0, kMinusX}, {0, -90, 0, kPlusX}, {90, 0, 0, kPlusY},
      {-90, 0, 0, kMinusY}, {0, 180, 0, kMinusZ}, {90, 90, 0, kMinusX}, {0, 90, 90, kMinusX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    krv::BrushMesh brush("cube.lwo");
    brush.materials = materials;
    setChannels(brush, 0, 0, 1, 1);
    // Curves from 0 at 0 s to the angle at 1 s.
    const float angles[3] = {c.x, c.y, c.z};
    Envelope* curves[3] = {&brush.rotX, &brush.rotY, &brush.rotZ};
    for (int i = 0; i < 3; ++i) {
      curves[i]->addKey(0.0f, 0.0f);
      curves[i]->addKey(1.0f, angles[i]);
    }
    resetFrame();
    render(brush, 0.0f);
    EXPECT_TRUE(hasHue(pixelAt(400, 300), colours[kPlusZ])) << "not yet turned";
    resetFrame();
    render(brush, 1.0f);
    EXPECT_TRUE(hasHue(pixelAt(400, 300), colours[c.facing]));
  }
}

TEST_F(SceneBrushTest, WithoutDepthClearingTheMeshMeetsTheDepthBefore) {
  addMesh("square.lwo", framingMesh());
  const std::unique_ptr<krv::Mat_Lit> red = litMaterial({1, 0, 0});
  RecordingMaterial bounds;
  for (bool clearDepth : {false, true}) {
    SCOPED_TRACE(clearDepth);
    resetFrame(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    // The left half of the screen at the nearest depth, the right half far.
    drawDepthRect(-1, -1, 0, 1, -1.0f, false);
    krv::BrushMesh brush("square.lwo");
    brush.materials = {red.get(), &bounds};
    brush.clearDepth = clearDepth;
    setChannels(brush, 0, 0, 1, 1);
    render(brush);
    EXPECT_TRUE(hasHue(pixelAt(500, 300), {1, 0, 0}));
    if (clearDepth)
      EXPECT_TRUE(hasHue(pixelAt(300, 300), {1, 0, 0}));
    else
      EXPECT_EQ(pixelAt(300, 300), kGrey);
    EXPECT_EQ(pixelAt(100, 300), kGrey) << "the depth reset leaves the colour";
  }
}

TEST_F(SceneBrushTest, LightSitsBesideTheViewerWhateverTheModelViewBefore) {
  // The square lit by diffuse light alone from (R, R, 3R) relative to the
  // viewer: nearly head-on, so nearly full red. A model-view left turned
  // round by an earlier draw must not carry the light behind the square,
  // whether or not the brush resets the depth.
  addMesh("square.lwo", framingMesh());
  std::unique_ptr<krv::Mat_Lit> red = litMaterial({1, 0, 0});
  red->ambient = {0, 0, 0, 1};
  RecordingMaterial bounds;
  for (bool clearDepth : {true, false}) {
    SCOPED_TRACE(clearDepth);
    resetFrame();
    renderStateCache->setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    krv::BrushMesh brush("square.lwo");
    brush.materials = {red.get(), &bounds};
    brush.clearDepth = clearDepth;
    setChannels(brush, 0, 0, 1, 1);
    render(brush);
    const Rgba lit = pixelAt(400, 300);
    EXPECT_GT(lit.r, 230);
    EXPECT_EQ(lit.g, 0);
  }
}

// --- Mesh in a scene --------------------------------------------------------------------

TEST_F(SceneBrushTest, MeshInSceneIsDrawnWithTheScenesCameraAndDepth) {
  // A red wall: a cube of half size 3 at the origin, its front at z = -3.
  addScene("wall.krv", makeScene(3.0f));
  // Green cubes in world coordinates, in front of the wall or behind it.
  addMesh("front.lwo", makeMesh(cubeFaces({0, 0, -6}, 0.5f, 0)));
  addMesh("behind.lwo", makeMesh(cubeFaces({0, 0, 2}, 0.5f, 0)));
  const std::unique_ptr<krv::Mat_Lit> green = litMaterial({0, 1, 0});

  const struct {
    const char* mesh;
    bool shown;
  } cases[] = {{"front.lwo", true}, {"behind.lwo", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mesh);
    resetFrame(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    krv::BrushScene scene("wall.krv");
    setChannels(scene, 0, 0, 1, 1);
    render(scene);
    krv::BrushMeshInScene mesh("wall.krv", c.mesh);
    mesh.materials = {green.get()};
    render(mesh);
    // The cubes' middle, seen by the scene's camera 10 units away: the
    // front one covers x 400 +- 400 x 2 x 0.5 / 3.5.
    if (c.shown)
      EXPECT_TRUE(hasHue(pixelAt(400, 300), {0, 1, 0}));
    else
      EXPECT_EQ(pixelAt(400, 300), kRed);
    EXPECT_EQ(pixelAt(400 + 130, 300), kRed) << "the wall around it";
    EXPECT_EQ(pixelAt(10, 10), kBlue) << "the scene's background";
  }
}

TEST_F(SceneBrushTest, MeshBrushesWithoutWhatTheyNeedDrawNothing) {
  addScene("cube.krv", makeScene());
  addMesh("square.lwo", framingMesh());
  // A background entry whose loader has not finished.
  krv::sceneStock().add("loading.krv", new krv::SceneStockEntry("loading.krv"));
  const std::unique_ptr<krv::Mat_Lit> red = litMaterial({1, 0, 0});

  struct Case {
    const char* what;
    std::unique_ptr<krv::Brush> brush;
    bool logged;  // an error is logged, once
  };
  std::vector<Case> cases;
  auto meshBrush = [&](const char* mesh, std::vector<krv::Material*> materials, float zoom) {
    auto brush = std::make_unique<krv::BrushMesh>(mesh);
    brush->materials = std::move(materials);
    brush->zoom.addKey(0.0f, zoom);
    setChannels(*brush, 0, 0, 1, 1);
    return brush;
  };
  auto inScene = [&](const char* scene, const char* mesh, std::vector<krv::Material*> materials) {
    auto brush = std::make_unique<krv::BrushMeshInScene>(scene, mesh);
    brush->materials = std::move(materials);
    return brush;
  };
  cases.push_back({"mesh brush, no materials", meshBrush("square.lwo", {}, 1.0f), false});
  cases.push_back({"mesh brush, missing mesh", meshBrush("absent.lwo", {red.get()}, 1.0f), true});
  cases.push_back({"mesh brush, zoom 0", meshBrush("square.lwo", {red.get()}, 0.0f), true});
  cases.push_back({"mesh brush, negative zoom", meshBrush("square.lwo", {red.get()}, -1.0f), true});
  cases.push_back({"mesh brush, zoom past the far plane", meshBrush("square.lwo", {red.get()}, 6.0f), false});
  cases.push_back({"in scene, no materials", inScene("cube.krv", "square.lwo", {}), false});
  cases.push_back({"in scene, missing mesh", inScene("cube.krv", "absent.lwo", {red.get()}), true});
  cases.push_back({"in scene, missing scene", inScene("absent.krv", "square.lwo", {red.get()}), true});
  cases.push_back({"in scene, scene still loading", inScene("loading.krv", "square.lwo", {red.get()}), false});

  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetFrame(kGreyLevel, kGreyLevel, kGreyLevel, 1.0f);
    // The scene's camera is chosen by drawing it once, then covered again.
    krv::BrushScene scene("cube.krv");
    setChannels(scene, 0, 0, 1, 1);
    render(scene);
    drawDepthRect(-1, -1, 1, 1, 1.0f, true);
    const std::vector<uint8_t> before = frame();
    LogCapture log;
    for (float time : {0.0f, 0.5f}) render(*c.brush, time);
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(log.errors().size(), c.logged ? 1u : 0u);
  }
}

}  // namespace
