// The shadow brush: its random set-up and envelopes, and on real Mesa the
// shadow it leaves, the objects it draws over time, its viewport, the state
// it leaves and the GL calls that count a volume into the stencil buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brushes/BrushOmbres.h"
#include "brushes/OmbresContext.h"
#include "render/Camera.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "render/Material.h"
#include "render/RenderStateCache.h"
#include "render/ShadowCaster.h"
#include "render/ShadowVolume.h"
#include "show/MeshStock.h"
#include "tests/brushes/BrushTestSupport.h"
#include "tests/brushes/ShadowTestMeshes.h"
#include "tests/support/CannotRun.h"
#include "tests/support/RecordingGL.h"

namespace {

using brushtest::kHeight;
using brushtest::kWidth;

// Stock keys for the three meshes that stockMeshes registers; the brush and the context look
// meshes up by these strings, so any other name, such as "absent.lwo" below, stands for a missing
// mesh.
const char* const kCentre = "ombres/centre.lwo";
const char* const kSmall = "ombres/small.lwo";
const char* const kTiny = "ombres/tiny.lwo";

// The centre object: a wall facing +z over x, y in [-4, 4], and a block in
// front of it that throws its shadow onto the wall. Its size R is 4 (the
// larger corner magnitude is (4, 4, 3)).
const Vector3 kBlockMin{-0.75f, -0.75f, 1.5f};
// The block spans z 1.5 to 3 in front of the wall at z 0; segmentMeetsBox reuses these bounds to
// predict the shadow, so changing them moves both the mesh and the expected shadow.
const Vector3 kBlockMax{0.75f, 0.75f, 3.0f};
// Must equal the size the context reports for the centre mesh (checked against first.size); it
// also serves as r for the test's camera and light.
constexpr float kCentreSize = 4.0f;
constexpr float kWallHalf = 4.0f;

// The wall quad and the block go into one MeshData, so the stock holds them as a single centre
// mesh whose block can shadow its own wall.
shadowtest::MeshData centreData() {
  shadowtest::MeshData data;
  shadowtest::addQuad(data, {-kWallHalf, -kWallHalf, 0}, {kWallHalf, -kWallHalf, 0}, {kWallHalf, kWallHalf, 0},
                      {-kWallHalf, kWallHalf, 0}, {0, 0, 1});
  shadowtest::addBox(data, kBlockMin, kBlockMax);
  return data;
}

// A cube centred on the origin with half edge `half`; 1.0 and 0.5 give the small and tiny orbiter
// meshes.
shadowtest::MeshData smallData(float half) {
  shadowtest::MeshData data;
  shadowtest::addBox(data, {-half, -half, -half}, {half, half, half});
  return data;
}

// Each primitive is handed over with release(), so no unique_ptr deletes it; every fixture clears
// the stock in TearDown, so each test starts with exactly these three meshes.
void stockMeshes() {
  krv::meshStock().add(kCentre, shadowtest::makePrimitive(centreData()).release());
  krv::meshStock().add(kSmall, shadowtest::makePrimitive(smallData(1.0f)).release());
  krv::meshStock().add(kTiny, shadowtest::makePrimitive(smallData(0.5f)).release());
}

// A lit material that counts its draws. Its ambient term is white, so a
// pixel in shadow reads the light model's ambient level (0.2).
class CountingMaterial : public krv::Mat_Lit {
 public:
  // A white ambient term makes a shadowed pixel read the light model's ambient level alone: 0.2 x
  // 255 ≈ 51, the red value the shadow test expects.
  CountingMaterial() { ambient = {1.0f, 1.0f, 1.0f, 1.0f}; }
  // Counts the call before delegating, so lighting is unchanged; tests zero `applies` before a
  // render and compare it with the draws each pass should make.
  void apply(const Camera& camera, const MeshPiece& piece) override {
    ++applies;
    krv::Mat_Lit::apply(camera, piece);
  }
  int applies = 0;
};

// ----------------------------------------------------------------------------
// Set-up without OpenGL.

class OmbresContextTest : public ::testing::Test {
 protected:
  void SetUp() override { stockMeshes(); }
  void TearDown() override { krv::meshStock().clear(); }
};

// Both contexts are built from the same inputs and must match orbiter by orbiter, so the random
// choices may depend only on those inputs.
TEST_F(OmbresContextTest, RandomSetUpIsRepeatableAndInRange) {
  krv::Mat_Lit materials[5];
  const std::vector<krv::Material*> list = {&materials[0], &materials[1], &materials[2], &materials[3], &materials[4]};
  // kSmall appears twice, so there are three names for two distinct meshes; orbitMeshes follows
  // the name list, which gives the size of 3 checked below.
  const std::vector<std::string> names = {kSmall, kTiny, kSmall};
  krv::OmbresContext first(kCentre, names, list), second(kCentre, names, list);

  ASSERT_EQ(first.orbiters.size(), size_t(krv::BrushOmbres::kOrbiterCount));
  ASSERT_EQ(first.orbitMeshes.size(), 3u);
  std::vector<int> meshUses(3), materialUses(5);
  for (size_t k = 0; k < first.orbiters.size(); ++k) {
    const krv::OmbresOrbiter& a = first.orbiters[k];
    const krv::OmbresOrbiter& b = second.orbiters[k];
    EXPECT_EQ(a.meshIndex, b.meshIndex) << k;
    EXPECT_EQ(a.material, b.material) << k;
    EXPECT_EQ(a.axis, b.axis) << k;
    EXPECT_EQ(a.speed, b.speed) << k;
    ASSERT_GE(a.meshIndex, 0);
    ASSERT_LT(a.meshIndex, 3);
    ++meshUses[size_t(a.meshIndex)];
    const auto found = std::find(list.begin(), list.end(), a.material);
    ASSERT_NE(found, list.end());
    ++materialUses[size_t(found - list.begin())];
    for (float component : {a.axis.x, a.axis.y, a.axis.z}) {
      EXPECT_GE(component, 0.0f);
      EXPECT_LE(component, 1.0f);
    }
    EXPECT_GE(a.speed, 25.0f);
    EXPECT_LE(a.speed, 35.0f);
    // Orbiters start with identity matrices; only rendering fills in their model and inverse.
    EXPECT_EQ(a.model, Matrix44());
    EXPECT_EQ(a.modelInverse, Matrix44());
  }
  // With 48 draws over 3 meshes and 5 materials, the test expects each to be picked at least once.
  for (int uses : meshUses) EXPECT_GT(uses, 0) << "48 draws reach every mesh";
  for (int uses : materialUses) EXPECT_GT(uses, 0) << "48 draws reach every material";
  EXPECT_EQ(first.centreMesh, krv::meshStock().get(kCentre));
  EXPECT_FLOAT_EQ(first.size, kCentreSize);
  // Building the context computes no silhouette, so the caster's list stays empty until
  // computeSilhouette runs.
  EXPECT_EQ(first.orbitCasters[0]->silhouette().size(), 0u);
}

// Each row pins one envelope at one time. Times past the last key and negative times test the
// repeat: spinY reads -10 at -8 s, just as at 12 s.
TEST_F(OmbresContextTest, EnvelopesHoldTheirKeysAndRepeat) {
  krv::Mat_Lit material;
  krv::OmbresContext c(kCentre, {kSmall}, {&material});
  const struct {
    const char* name;
    const Envelope* envelope;
    float time;   // seconds
    float value;
  } cases[] = {
      {"spinX", &c.spinX, 0.0f, 10.0f},         {"spinX", &c.spinX, 5.0f, -10.0f},
      {"spinX", &c.spinX, 15.0f, -10.0f},       {"spinY", &c.spinY, 6.0f, 190.0f},
      {"spinY", &c.spinY, 12.0f, -10.0f},       {"spinY", &c.spinY, -8.0f, -10.0f},
      {"spinZ", &c.spinZ, 25.0f, -10.0f},       {"height 0", &c.ringHeight[0], 4.0f, 0.2f},
      {"height 0", &c.ringHeight[0], 12.0f, 0.2f}, {"height 1", &c.ringHeight[1], 4.0f, -0.2f},
      {"radius 0", &c.ringRadius[0], 2.0f, 1.6f},  {"radius 0", &c.ringRadius[0], 14.0f, 1.2f},
      {"radius 1", &c.ringRadius[1], 6.0f, 1.6f},  {"radius 1", &c.ringRadius[1], 10.0f, 1.2f},
      {"height 2", &c.ringHeight[2], 3.0f, 0.0f},  {"radius 2", &c.ringRadius[2], 17.0f, 0.0f},
  };
  // Envelope values are interpolated in float, so exact equality would be too strict; 1e-5 still
  // separates every expected value.
  for (const auto& k : cases) EXPECT_NEAR(k.envelope->evaluate(k.time), k.value, 1e-5f) << k.name << " at " << k.time;
}

// ----------------------------------------------------------------------------
// On real Mesa.

class BrushOmbresTest : public brushtest::BrushGLTest {
 protected:
  // The base SetUp may skip when no headless OpenGL is available; the meshes are stocked only when
  // the test will run.
  void SetUp() override {
    brushtest::BrushGLTest::SetUp();
    if (IsSkipped()) return;
    stockMeshes();
  }
  // The meshes are cleared before the base TearDown closes the device.
  void TearDown() override {
    krv::meshStock().clear();
    brushtest::BrushGLTest::TearDown();
  }

  // The brush over the stock's meshes with a full-screen viewport.
  std::unique_ptr<krv::BrushOmbres> makeBrush(std::vector<std::string> orbitNames = {kSmall, kTiny}) {
    // Channels 2 and 3 set to 1 give the full 800x600 viewport the tests rely on, as the second
    // case of ChannelsPlaceTheViewport checks.
    auto brush = std::make_unique<krv::BrushOmbres>();
    brush->centreMeshName = kCentre;
    brush->baseMaterials = {&base_};
    brush->orbitMaterials = {&orbitA_, &orbitB_};
    brush->orbitMeshNames = std::move(orbitNames);
    brush->channels[2].setDefaultValue(1.0f);
    brush->channels[3].setDefaultValue(1.0f);
    return brush;
  }

  // base_ counts the centre's draws and the orbiters' ambient-pass draws; orbitA_ and orbitB_
  // count the orbiters' lit-pass draws.
  CountingMaterial base_, orbitA_, orbitB_;
};

// Matrix times vector with the matrix stored column by column (m[12..14] is the translation
// column), the layout OpenGL uses.
Vector4 times(const Matrix44& m, const Vector4& v) {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

// Whether the segment from a to b meets the box grown by `margin` (negative
// shrinks it).
bool segmentMeetsBox(const Vector3& a, const Vector3& b, const Vector3& min, const Vector3& max, float margin) {
  // Slab clipping: enter and leave narrow the segment's parameter range [0, 1] to its overlap with
  // each axis's pair of planes.
  float enter = 0.0f, leave = 1.0f;
  const float from[3] = {a.x, a.y, a.z}, step[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float low[3] = {min.x - margin, min.y - margin, min.z - margin};
  const float high[3] = {max.x + margin, max.y + margin, max.z + margin};
  for (int i = 0; i < 3; ++i) {
    // A segment parallel to an axis's planes meets the box only if its fixed coordinate lies
    // between them.
    if (step[i] == 0.0f) {
      if (from[i] < low[i] || from[i] > high[i]) return false;
      continue;
    }
    // Parameters where the segment crosses the two planes; they are swapped when the step is
    // negative, so t0 is always the entry.
    float t0 = (low[i] - from[i]) / step[i], t1 = (high[i] - from[i]) / step[i];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  // A non-empty overlap means the segment meets the box; merely touching it counts as meeting.
  return enter <= leave;
}

TEST_F(BrushOmbresTest, BlockShadowsTheWallWhereTheLightProjectsIt) {
  std::unique_ptr<krv::BrushOmbres> brush = makeBrush();
  brush->render(0.0f);
  const std::vector<uint8_t> colour = brushtest::colourBlock(0, 0, kWidth, kHeight);
  const std::vector<uint8_t> stencil = brushtest::stencilBlock(0, 0, kWidth, kHeight);

  // At 0 s the centre object is turned by 10 degrees about X, Y and Z.
  Matrix44 rx, ry, rz;
  // Rotation order X, then Y, then Z, at 10 degrees each; the test assumes the brush builds the
  // same matrix at 0 s.
  const Matrix44 centre = rx.rotationX(10.0f) * ry.rotationY(10.0f) * rz.rotationZ(10.0f);
  Matrix44 inverse;
  centre.inverse(inverse);
  const float r = kCentreSize;
  // The eye at (0, 4, 12) looks at the origin with near 4, far 20 and half extents 2; toClip uses
  // this view to find the pixel of each wall point.
  const Camera camera({0, r, 3 * r}, {0, 0, 0}, {0, 1, 0}, r, 5 * r, r / 2, r / 2);
  const Matrix44 toClip = camera.projectionMatrix() * camera.viewMatrix() * centre;
  // The shadow light and the eye in the object's own space.
  const Vector3 light = inverse.transformPoint({r, r, 5 * r});
  const Vector3 eye = inverse.transformPoint({0, r, 3 * r});

  // Points of the wall: in the block's shadow (missing even a slightly
  // shrunk block counts as lit, meeting a slightly grown one as shadowed,
  // the rest is left out), and in sight of the eye.
  constexpr float kMargin = 0.06f;  // world units: about 3 pixels
  constexpr float kStep = 0.05f;    // world units
  constexpr float kInset = 0.3f;    // world units kept clear of the wall's edges
  int shadowed = 0, lit = 0;
  // A grid with a 0.05 step, kept 0.3 inside each wall edge: about 148 points per row.
  for (float y = -kWallHalf + kInset; y <= kWallHalf - kInset; y += kStep) {
    for (float x = -kWallHalf + kInset; x <= kWallHalf - kInset; x += kStep) {
      const Vector3 wall{x, y, 0.0f};
      // Points whose line of sight crosses the grown block are hidden by it and are not checked.
      if (segmentMeetsBox(eye, wall, kBlockMin, kBlockMax, kMargin)) continue;
      const bool inShadow = segmentMeetsBox(wall, light, kBlockMin, kBlockMax, -kMargin);
      const bool inLight = !segmentMeetsBox(wall, light, kBlockMin, kBlockMax, kMargin);
      // Points within the margin band at the shadow's edge count as neither shadowed nor lit,
      // because rasterisation may go either way there.
      if (!inShadow && !inLight) continue;
      const Vector4 clip = times(toClip, Vector4(wall, 1.0f));
      // From normalized device coordinates to pixels: x_ndc -1 maps to 0 and 0 maps to 400.
      const int px = int((clip.x / clip.w + 1.0f) * 0.5f * kWidth);
      const int py = int((clip.y / clip.w + 1.0f) * 0.5f * kHeight);
      ASSERT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight) << x << " " << y;
      // Rows counted from the bottom, as glReadPixels returns them.
      const size_t at = size_t(py) * kWidth + size_t(px);
      const int red = colour[4 * at];
      if (inShadow) {
        ++shadowed;
        // 51 ± 6 is the ambient level alone; a non-zero stencil value shows the shadow volume was
        // counted there.
        EXPECT_NEAR(red, 51, 6) << "shadowed wall point " << x << " " << y << " at pixel " << px << " " << py;
        EXPECT_NE(stencil[at], 0) << "wall point " << x << " " << y;
      } else {
        ++lit;
        EXPECT_GT(red, 120) << "lit wall point " << x << " " << y << " at pixel " << px << " " << py;
        EXPECT_EQ(stencil[at], 0) << "wall point " << x << " " << y;
      }
    }
  }
  // Minimum counts keep the test from passing when nearly every point is skipped.
  EXPECT_GT(shadowed, 100) << "the shadow shows beside the block";
  EXPECT_GT(lit, 1000);
}

// Each case builds a fresh brush at one time. Expected counts: none up to 3.9 s, 1 at 4.4 s, 2 at
// 4.9 s, and all 48 from 23.3 s.
TEST_F(BrushOmbresTest, SmallObjectsAppearOneAfterAnotherFromFourSeconds) {
  const struct {
    float time;  // seconds
    int orbiters;
  } cases[] = {{0.0f, 0}, {3.9f, 0}, {4.4f, 1}, {4.9f, 2}, {23.3f, 48}, {30.0f, 48}};
  for (const auto& c : cases) {
    base_.applies = orbitA_.applies = orbitB_.applies = 0;
    std::unique_ptr<krv::BrushOmbres> brush = makeBrush();
    brush->render(c.time);
    // The centre in both passes; each orbiter with the base materials in
    // the ambient pass and with its own in the lit pass.
    EXPECT_EQ(base_.applies, 2 + c.orbiters) << c.time << " s";
    EXPECT_EQ(orbitA_.applies + orbitB_.applies, c.orbiters) << c.time << " s";
  }
}

// Channel 1 at -3 puts the viewport at y -900, wholly below the 600-row frame, so nothing on
// screen changes; at 0 it covers the frame.
TEST_F(BrushOmbresTest, ChannelsPlaceTheViewport) {
  const struct {
    float centreY;   // channel 1, screen units
    GLint viewport[4];
    bool drawsOnScreen;
  } cases[] = {{-3.0f, {0, -900, kWidth, kHeight}, false}, {0.0f, {0, 0, kWidth, kHeight}, true}};
  for (const auto& c : cases) {
    // Cleared to opaque blue, so untouched pixels read (0, 0, 255, 255).
    brushtest::resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
    const std::vector<uint8_t> before = brushtest::colourBlock(0, 0, kWidth, kHeight);
    std::unique_ptr<krv::BrushOmbres> brush = makeBrush();
    brush->channels[1].setDefaultValue(c.centreY);
    RecordingGL gl({"glViewport"}, true);
    brush->render(30.0f);
    const std::vector<GLCall> calls = gl.callsTo("glViewport");
    // Two viewport calls: the brush's own, then the full screen put back.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<double>{double(c.viewport[0]), double(c.viewport[1]),
                                                  double(c.viewport[2]), double(c.viewport[3])}));
    EXPECT_EQ(calls[1].args, (std::vector<double>{0, 0, kWidth, kHeight})) << "the full screen put back";
    const bool changed = brushtest::colourBlock(0, 0, kWidth, kHeight) != before;
    EXPECT_EQ(changed, c.drawsOnScreen) << "channel 1 = " << c.centreY;
  }
  // With a quarter-size viewport in the top right corner the rest stays.
  brushtest::resetFrame(0.0f, 0.0f, 1.0f, 1.0f);
  std::unique_ptr<krv::BrushOmbres> corner = makeBrush();
  // All four channels at 0.5 give a quarter-size viewport in the top right corner.
  corner->channels[0].setDefaultValue(0.5f);
  corner->channels[1].setDefaultValue(0.5f);
  corner->channels[2].setDefaultValue(0.5f);
  corner->channels[3].setDefaultValue(0.5f);
  corner->render(0.0f);
  const std::vector<uint8_t> lowerLeft = brushtest::colourBlock(0, 0, kWidth / 2, kHeight / 2);
  // Checks the blue byte (offset 2) of every pixel in the lower-left quarter.
  for (size_t i = 0; i < lowerLeft.size(); i += 4) ASSERT_EQ(lowerLeft[i + 2], 255) << "pixel " << i / 4;
  // (600, 450) is the centre of the top-right quarter, which the brush must draw over.
  EXPECT_NE(brushtest::pixelAt(kWidth * 3 / 4, kHeight * 3 / 4), (Rgba{0, 0, 255, 255}));
}

// One brush renders at several times; after each frame the state must match the start, and the
// stencil test, lighting and viewport must be back as they were.
TEST_F(BrushOmbresTest, LeavesTheFrameStateWithStencilTestAndLightOff) {
  std::unique_ptr<krv::BrushOmbres> brush = makeBrush();
  const brushtest::FrameState before = brushtest::captureFrameState();
  for (float t : {0.0f, 10.0f, 30.0f}) {
    brush->render(t);
    EXPECT_EQ(brushtest::captureFrameState(), before) << t << " s";
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // The cache's beliefs are checked too, so the cache and OpenGL cannot disagree after the brush
    // ends.
    EXPECT_FALSE(renderStateCache->stencilTest());
    EXPECT_FALSE(renderStateCache->vertexArray());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
  }
}

// Each case lacks a mesh or a list. Over two frames the brush must log exactly one error, draw the
// centre twice per frame when it exists, and leave the state unchanged.
TEST_F(BrushOmbresTest, MissingMeshesAndEmptyListsLeaveObjectsOutOnce) {
  const struct {
    const char* name;
    const char* centre;
    std::vector<std::string> orbitNames;
    bool orbitMaterials;
    int basePerFrame;  // base material draws per frame at 30 s
  } cases[] = {
      {"no orbit meshes", kCentre, {}, true, 2},
      {"no orbit materials", kCentre, {kSmall}, false, 2},
      {"orbit mesh missing", kCentre, {"absent.lwo"}, true, 2},
      {"centre mesh missing", "absent.lwo", {kSmall}, true, 0},
  };
  for (const auto& c : cases) {
    base_.applies = 0;
    std::unique_ptr<krv::BrushOmbres> brush = makeBrush(c.orbitNames);
    brush->centreMeshName = c.centre;
    if (!c.orbitMaterials) brush->orbitMaterials.clear();
    const brushtest::FrameState before = brushtest::captureFrameState();
    brushtest::LogCapture log;
    brush->render(30.0f);
    brush->render(31.0f);
    // One error over two renders: the failure is reported once, not on every frame.
    EXPECT_EQ(log.errors().size(), 1u) << c.name;
    EXPECT_EQ(base_.applies, 2 * c.basePerFrame) << c.name;
    EXPECT_EQ(brushtest::captureFrameState(), before) << c.name;
  }
}

// Checks the exact call sequence drawShadowVolume sends, with and without the two extensions.
TEST_F(BrushOmbresTest, VolumeIsCountedThroughLockedRangedDrawsWhenTheDriverHasThem) {
  // The recorders forward to the driver's functions, so it must have them.
  if (glLockArraysEXT == nullptr || glUnlockArraysEXT == nullptr || glDrawRangeElementsEXT == nullptr) {
    KRV_CANNOT_RUN("the driver lacks GL_EXT_compiled_vertex_array or GL_EXT_draw_range_elements");
  }
  std::unique_ptr<krv::RobustMesh> mesh = shadowtest::makeMesh(smallData(1.0f));
  krv::ShadowCaster caster(*mesh);
  const Vector3 light{10.0f, 10.0f, 10.0f};
  caster.computeSilhouette(light);
  krv::ShadowVolume volume;
  volume.build(caster.silhouette(), mesh->positions.values, light);
  // From a corner the cube's silhouette has 6 edges; that gives 12 vertices and 24 indices (6
  // quads of 4) over vertices 0 to 11.
  ASSERT_EQ(volume.vertexCount(), 12u);
  // The indices are client-side, so the recorded last argument is their address; it is converted
  // to double to match the recorder's arguments.
  const double indices = double(reinterpret_cast<uintptr_t>(volume.indices().data()));

  // The flags this test changes, put back however it ends.
  struct SavedFlags {
    int32_t lock = has_EXT_compiled_vertex_array, range = has_EXT_draw_range_elements;
    ~SavedFlags() {
      has_EXT_compiled_vertex_array = lock;
      has_EXT_draw_range_elements = range;
    }
  } saved;
  // With 0 the volume goes through plain glDrawElements; with 1 the arrays are locked around
  // ranged draws.
  for (const int32_t available : {0, 1}) {
    has_EXT_compiled_vertex_array = has_EXT_draw_range_elements = available;
    brushtest::resetFrame();
    // The cache forgets what it believes is set, so its remembered state cannot decide which
    // culling and stencil calls are sent and recorded.
    renderStateCache->forgetServerState();
    RecordingGL gl({"glCullFace", "glStencilOp", "glLockArraysEXT", "glUnlockArraysEXT", "glDrawRangeElementsEXT",
                    "glDrawElements"},
                   true);
    krv::drawShadowVolume(volume);
    const GLCall draw = available ? GLCall{"glDrawRangeElementsEXT", {GL_QUADS, 0, 11, 24, GL_UNSIGNED_INT, indices}}
                                  : GLCall{"glDrawElements", {GL_QUADS, 24, GL_UNSIGNED_INT, indices}};
    std::vector<GLCall> expected = {{"glCullFace", {GL_FRONT}}, {"glStencilOp", {GL_KEEP, GL_KEEP, GL_INCR}}};
    if (available) expected.push_back({"glLockArraysEXT", {0, 12}});
    expected.insert(expected.end(), {draw, {"glCullFace", {GL_BACK}}, {"glStencilOp", {GL_KEEP, GL_KEEP, GL_DECR}}, draw});
    if (available) expected.push_back({"glUnlockArraysEXT", {}});
    EXPECT_EQ(gl.calls(), expected) << "extensions " << available;
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  }

  // An empty volume sends nothing.
  volume.build({}, mesh->positions.values, light);
  RecordingGL gl({"glCullFace", "glStencilOp", "glDrawRangeElementsEXT", "glDrawElements"}, true);
  krv::drawShadowVolume(volume);
  EXPECT_TRUE(gl.calls().empty());
}

}  // namespace
