// Stand-alone materials on real Mesa: the lit material under one light, and
// the light volume whose glow follows its thickness, seen from outside and
// from inside, with the blend equation entry point it is allowed to use.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "render/Camera.h"
#include "render/GL.h"
#include "render/Mat_Volumetric.h"
#include "render/Material.h"
#include "render/MeshPiece.h"
#include "render/RenderStateCache.h"
#include "tests/render/MaterialTestSupport.h"
#include "tests/support/RecordingGL.h"

namespace {

using namespace materialtest;

constexpr int kCentre = kSize / 2;

// The square (-0.5, -0.5)..(0.5, 0.5) at z = 0, front facing, every normal
// `normal` (none when null).
MeshPiece quadPiece(const float* normal) {
  MeshPiece piece;
  piece.vertexCount = 4;
  piece.triangleCount = 2;
  piece.positions = {-0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, -0.5f, 0.0f, -0.5f, -0.5f, 0.0f};
  if (normal != nullptr) {
    for (int i = 0; i < 4; ++i) piece.normals.insert(piece.normals.end(), normal, normal + 3);
  }
  piece.indices16 = {0, 1, 2, 0, 2, 3};
  return piece;
}

Vector3 cornerOf(int i, float h) { return {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h}; }

// A closed cube of half-size h turned `degrees` about y and moved to
// `centre`, every triangle wound so that its outside is its front for the
// show's cameras (their view matrix mirrors, so the right-handed normal of a
// front face points out).
MeshPiece boxPiece(float h, float degrees, const Vector3& centre) {
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  MeshPiece piece;
  piece.vertexCount = 8;
  const float a = degrees * kDegToRad;
  for (int i = 0; i < 8; ++i) {
    const Vector3 c = cornerOf(i, h);
    const Vector3 turned{c.x * std::cos(a) + c.z * std::sin(a), c.y, -c.x * std::sin(a) + c.z * std::cos(a)};
    const Vector3 p = turned + centre;
    piece.positions.insert(piece.positions.end(), {p.x, p.y, p.z});
  }
  for (const auto& face : kFaces) {
    Vector3 outward;
    for (int k = 0; k < 4; ++k) outward += cornerOf(face[k], h);
    const int triangles[2][3] = {{face[0], face[1], face[2]}, {face[0], face[2], face[3]}};
    for (const auto& tri : triangles) {
      const Vector3 p0 = cornerOf(tri[0], h), p1 = cornerOf(tri[1], h), p2 = cornerOf(tri[2], h);
      const bool out = dot(cross(p1 - p0, p2 - p0), outward) > 0.0f;
      piece.indices16.insert(piece.indices16.end(),
                             {uint16_t(tri[0]), uint16_t(out ? tri[1] : tri[2]), uint16_t(out ? tri[2] : tri[1])});
      ++piece.triangleCount;
    }
  }
  return piece;
}

void loadCamera(const Camera& camera) {
  renderStateCache->setMatrixMode(GL_PROJECTION);
  glLoadMatrixf(camera.projectionMatrix().data());
  renderStateCache->setMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(camera.viewMatrix().data());
}

void expectArraysOff() {
  EXPECT_FALSE(renderStateCache->vertexArray());
  EXPECT_FALSE(renderStateCache->colorArray());
  EXPECT_FALSE(renderStateCache->normalArray());
  EXPECT_EQ(renderStateCache->texCoordArrays(), 0u);
}

using StandaloneMaterialTest = MaterialGLTest;

// --- Lit --------------------------------------------------------------------------

TEST_F(StandaloneMaterialTest, LitQuadTakesAmbientAndDiffuseFromItsLight) {
  // A distant light on the viewer's side; global ambient 0.2 by default.
  const float towards[3] = {0.0f, 0.0f, 1.0f};
  const float away[3] = {0.0f, 0.0f, -1.0f};
  struct Case {
    const char* name;
    const float* normal;
    Rgba expected;
  };
  // Ambient 0.2 x 0.2 = 0.04 everywhere; diffuse 0.8 red where lit.
  const Case cases[] = {
      {"facing the light", towards, {214, 10, 10, 255}},
      {"facing away", away, {10, 10, 10, 255}},
      {"no normals: the current one", nullptr, {214, 10, 10, 255}},
  };
  const Camera camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 10, 1, 1);
  for (const Case& c : cases) {
    resetFrame();
    glEnable(GL_LIGHT0);
    const float position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glNormal3f(0.0f, 0.0f, 1.0f);
    krv::Mat_Lit lit;
    lit.diffuse = {0.8f, 0.0f, 0.0f, 1.0f};
    lit.apply(camera, quadPiece(c.normal));
    EXPECT_TRUE(near(pixelAt(kCentre, kCentre), c.expected, 2)) << c.name << ": " << pixelAt(kCentre, kCentre);
    EXPECT_EQ(pixelAt(2, 2), (Rgba{0, 0, 0, 0})) << c.name;
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    expectArraysOff();
    glDisable(GL_LIGHT0);
  }
}

TEST_F(StandaloneMaterialTest, LitShininessIsScaledAndKeptInRange) {
  const Camera camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 10, 1, 1);
  struct Case {
    float shininess;
    float exponent;
  };
  for (const Case& c : {Case{0.0f, 0.0f}, Case{0.5f, 64.0f}, Case{0.999f, 127.0f}, Case{3.0f, 128.0f},
                        Case{-1.0f, 0.0f}}) {
    krv::Mat_Lit lit;
    lit.shininess = c.shininess;
    lit.apply(camera, quadPiece(nullptr));
    float exponent = -1.0f;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &exponent);
    EXPECT_EQ(exponent, c.exponent) << "shininess " << c.shininess;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(StandaloneMaterialTest, PieceWhoseArraysDoNotMatchItsCountsIsNotDrawn) {
  const Camera camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 10, 1, 1);
  struct Case {
    const char* name;
    void (*damage)(MeshPiece&);
  };
  const Case cases[] = {
      {"empty", [](MeshPiece& p) { p = MeshPiece{}; }},
      {"short positions", [](MeshPiece& p) { p.positions.resize(6); }},
      {"short normals", [](MeshPiece& p) { p.normals.resize(3); }},
      {"short indices", [](MeshPiece& p) { p.triangleCount = 50; }},
      {"short colours", [](MeshPiece& p) { p.colours = {0xffffffffu}; }},
  };
  const float normal[3] = {0.0f, 0.0f, 1.0f};
  for (const Case& c : cases) {
    resetFrame();
    MeshPiece piece = quadPiece(normal);
    c.damage(piece);
    krv::Mat_Lit lit;
    lit.apply(camera, piece);
    krv::Mat_Volumetric volume;
    volume.apply(camera, piece);
    EXPECT_EQ(pixelAt(kCentre, kCentre), (Rgba{0, 0, 0, 0})) << c.name;
    expectArraysOff();
  }
}

// --- Volume -----------------------------------------------------------------------

// A narrow camera on a small cube 5 units away, turned 45 degrees so that
// the view through its middle crosses its diagonal and the view near its
// sides crosses less of it.
class VolumeTest : public MaterialGLTest {
 protected:
  // Half-size of the cube: its diagonal (0.085) glows at 0.85.
  static constexpr float kHalf = 0.03f;
  const Camera camera{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 100, 0.01f, 0.01f};

  void drawBox(krv::Mat_Volumetric volume) {
    loadCamera(camera);
    volume.apply(camera, boxPiece(kHalf, 45.0f, {0, 0, 5}));
  }
};

TEST_F(VolumeTest, GlowFollowsTheThickness) {
  krv::Mat_Volumetric volume;
  drawBox(volume);
  // Through the middle: the whole diagonal, 2 x 0.03 x sqrt 2 = 0.085 units,
  // times 10. Half-way to the side (0.021 units at 5, about 14 pixels):
  // half of it.
  const Rgba middle = pixelAt(kCentre, kCentre);
  const Rgba halfway = pixelAt(kCentre + 14, kCentre);
  EXPECT_TRUE(near(middle, Rgba{216, 216, 216, middle.a}, 10)) << middle;
  EXPECT_TRUE(near(halfway, Rgba{108, 108, 108, halfway.a}, 12)) << halfway;
  EXPECT_EQ(pixelAt(2, 2), (Rgba{0, 0, 0, 0})) << "nothing outside the box";
  // Back to the frame state.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
  GLboolean depthWrite = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  EXPECT_EQ(depthWrite, GL_TRUE);
  EXPECT_EQ(renderStateCache->cullFaceMode(), GLenum(GL_BACK));
  EXPECT_TRUE(renderStateCache->cullFace());
  expectArraysOff();
}

TEST_F(VolumeTest, VolumeColourScalesTheGlow) {
  krv::Mat_Volumetric volume;
  volume.colour = {1.0f, 0.5f, 0.0f};
  drawBox(volume);
  const Rgba middle = pixelAt(kCentre, kCentre);
  EXPECT_TRUE(near(middle, Rgba{216, 108, 0, middle.a}, 10)) << middle;
}

TEST_F(VolumeTest, SeenFromInsideTheGlowStartsAtTheEye) {
  // The eye in the middle of a cube of half-size 0.04: the view ahead
  // crosses 0.04 units of it, which glows at 0.4. Without the stencil pass
  // the missing front faces would count the whole 0.08 depth range.
  const Camera inside({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.01f, 10, 0.01f, 0.01f);
  loadCamera(inside);
  krv::Mat_Volumetric volume;
  volume.apply(inside, boxPiece(0.04f, 0.0f, {0, 0, 0}));
  const Rgba middle = pixelAt(kCentre, kCentre);
  EXPECT_TRUE(near(middle, Rgba{102, 102, 102, middle.a}, 8)) << middle;
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(VolumeTest, BlendEquationEntryPointFollowsTheDriver) {
  ASSERT_TRUE(has_EXT_blend_subtract && has_EXT_blend_minmax) << "Mesa offers both";
  const int32_t imaging = has_ARB_imaging;
  const int32_t subtract = has_EXT_blend_subtract;
  struct Case {
    const char* name;
    int32_t imaging;
    int32_t subtract;
    size_t core;
    size_t ext;
  };
  const Case cases[] = {
      {"blend subtract only (Mesa)", 0, 1, 0, 2},
      {"no blend equation: nothing drawn", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    resetFrame();
    has_ARB_imaging = c.imaging;
    has_EXT_blend_subtract = c.subtract;
    {
      RecordingGL recorder({"glBlendEquation", "glBlendEquationEXT"}, true);
      drawBox(krv::Mat_Volumetric{});
      EXPECT_EQ(recorder.count("glBlendEquation"), c.core) << c.name;
      EXPECT_EQ(recorder.count("glBlendEquationEXT"), c.ext) << c.name;
      if (c.ext == 2) {
        EXPECT_EQ(recorder.callsTo("glBlendEquationEXT")[0].args[0], double(GL_FUNC_REVERSE_SUBTRACT_EXT));
        EXPECT_EQ(recorder.callsTo("glBlendEquationEXT")[1].args[0], double(GL_FUNC_ADD_EXT));
      }
    }
    const Rgba middle = pixelAt(kCentre, kCentre);
    if (c.ext + c.core == 0) {
      EXPECT_EQ(middle, (Rgba{0, 0, 0, 0})) << c.name;
    } else {
      EXPECT_GT(middle.r, 150) << c.name;
    }
  }
  has_ARB_imaging = imaging;
  has_EXT_blend_subtract = subtract;
}

TEST_F(VolumeTest, FlatVolumeHasNoThicknessAndDrawsNothing) {
  // Every vertex at the same depth: no range to divide by.
  MeshPiece flat = quadPiece(nullptr);
  for (size_t i = 2; i < flat.positions.size(); i += 3) flat.positions[i] = 5.0f;
  loadCamera(camera);
  krv::Mat_Volumetric volume;
  volume.apply(camera, flat);
  EXPECT_EQ(pixelAt(kCentre, kCentre), (Rgba{0, 0, 0, 0}));
  expectArraysOff();
}

}  // namespace
