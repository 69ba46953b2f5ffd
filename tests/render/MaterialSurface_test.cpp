// Scene materials on real Mesa through a headless EGL surface: texture
// layers, vertex colours, transparency, culling, fog per entry, the
// two-pass road without multitexture, and bad texture indices.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "render/TextureImage.h"
#include "scene/Mat_LW.h"
#include "scene/Scene.h"
#include "scene/Surface.h"
#include "tests/render/MaterialTestSupport.h"

namespace {

using namespace materialtest;

// The centred quad of the tests covers pixels 16..47; the centres of its
// quadrants, and what the 2x2 picture shows there.
struct Quadrant {
  int x, y;
  Rgba expected;
};
constexpr Quadrant kQuadrants[4] = {
    {24, 40, {255, 0, 0, 255}},      // top left: red
    {40, 40, {0, 255, 0, 255}},      // top right: green
    {24, 24, {0, 0, 255, 255}},      // bottom left: blue
    {40, 24, {255, 255, 255, 255}},  // bottom right: white
};
constexpr int kCentre = kSize / 2;
constexpr int kOutside = 4;  // a pixel the quad does not cover

std::unique_ptr<TextureImage> colourTexture(const uint8_t (&texels)[4][4], uint32_t flags = 0) {
  auto picture = std::make_unique<Image24>(2, 2, 0);
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) picture->pixels[i * 3 + c] = texels[i][c];
  }
  auto texture = std::make_unique<TextureImage>();
  texture->flags = flags;  // uncompressed, so the texels come back exactly
  // llvmpipe filters anisotropic textures even under GL_NEAREST; the tests
  // want crisp texels.
  texture->anisotropy = 1.0f;
  texture->setImage(std::move(picture));
  return texture;
}

std::unique_ptr<TextureImage> quadrantTexture(uint32_t flags = 0) {
  // Red, green / blue, white, top row first.
  const uint8_t texels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  return colourTexture(texels, flags);
}

// A second layer that darkens: every texel a different grey-ish colour.
std::unique_ptr<TextureImage> multiplierTexture() {
  const uint8_t texels[4][4] = {{128, 255, 255, 255}, {255, 128, 255, 255}, {255, 255, 64, 255}, {200, 100, 50, 255}};
  return colourTexture(texels);
}

// A 2x2 alpha picture: opaque top left and bottom left, clear top right,
// faint (below the cut-out) bottom right.
std::unique_ptr<TextureImage> alphaTexture() {
  const uint8_t alphas[4] = {255, 0, 255, 100};
  auto texture = std::make_unique<TextureImage>();
  texture->flags = TEX_ALPHA;
  texture->anisotropy = 1.0f;
  texture->setImage(std::make_unique<Image8>(2, 2, alphas));
  return texture;
}

void expectArraysOff() {
  EXPECT_FALSE(renderStateCache->vertexArray());
  EXPECT_FALSE(renderStateCache->colorArray());
  EXPECT_FALSE(renderStateCache->normalArray());
  EXPECT_EQ(renderStateCache->texCoordArrays(), 0u);
}

class SceneMaterialTest : public MaterialGLTest {
 protected:
  void SetUp() override {
    MaterialGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    scene = std::make_unique<Scene>();
  }
  void TearDown() override {
    scene.reset();  // its textures go while the context lives
    MaterialGLTest::TearDown();
  }

  // A material on the scene with layer 1 and/or 2 on the given textures
  // (-1: the layer stays disabled), nearest magnification so the texels
  // stay crisp.
  std::unique_ptr<Mat_LW> material(int32_t texture1, int32_t texture2 = TextureLayer::kNoTexture) {
    auto m = std::make_unique<Mat_LW>("test", scene.get());
    for (auto [layer, texture] : {std::pair{&m->layer1, texture1}, std::pair{&m->layer2, texture2}}) {
      layer->texture = texture;
      layer->enabled = texture != TextureLayer::kNoTexture;
      layer->magFilter = GL_NEAREST;
    }
    return m;
  }

  // The centred quad, front facing, with one texture coordinate set.
  std::unique_ptr<TestElement> quad(int id = 1, bool counterClockwise = false) {
    auto e = std::make_unique<TestElement>(&draws, id, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, counterClockwise);
    e->addTexCoordSet();
    return e;
  }

  void drawOne(Surface& m, std::unique_ptr<TestElement> element, int32_t flags = 0, int32_t extraFlags = 0) {
    RetainedModeData::Bucket bucket;
    bucket.push_back(entryOf(std::move(element), flags));
    m.draw(bucket, extraFlags);
  }

  void expectQuadrants(const char* what) {
    for (const Quadrant& q : kQuadrants) {
      EXPECT_TRUE(near(pixelAt(q.x, q.y), q.expected, 1))
          << what << " at (" << q.x << ", " << q.y << "): " << pixelAt(q.x, q.y);
    }
  }

  std::unique_ptr<Scene> scene;
  std::vector<DrawRecord> draws;
};

TEST_F(SceneMaterialTest, FirstLayerShowsItsTexture) {
  const int32_t t = scene->addTexture(quadrantTexture());
  auto m = material(t);
  drawOne(*m, quad());
  expectQuadrants("layer 1");
  EXPECT_EQ(pixelAt(kOutside, kOutside), (Rgba{0, 0, 0, 0}));
  expectArraysOff();
}

TEST_F(SceneMaterialTest, MipmapFilterOnATextureWithoutMipmapsStillTextures) {
  // The layer asks for a mipmap filter the texture cannot serve; drawing it
  // as asked would leave the texture incomplete and the quad untextured.
  const int32_t t = scene->addTexture(quadrantTexture(TEX_NO_MIPMAPS));
  auto m = material(t);
  m->layer1.minFilter = GL_LINEAR_MIPMAP_LINEAR;
  drawOne(*m, quad());
  expectQuadrants("no mipmaps");
  EXPECT_EQ(scene->texture(t)->minFilter, GLenum(GL_LINEAR));
}

TEST_F(SceneMaterialTest, VertexColoursReplaceTheMaterialColour) {
  struct Case {
    uint8_t vertexColours;
    Rgba expected;
  };
  for (const Case& c : {Case{0, {255, 0, 0, 255}}, Case{1, {0, 255, 0, 255}}}) {
    resetFrame();
    draws.clear();
    auto m = material(TextureLayer::kNoTexture);
    m->setColour({1.0f, 0.0f, 0.0f, 1.0f});
    m->vertexColours = c.vertexColours;
    auto e = quad();
    e->setColours(0, 255, 0, 255);
    drawOne(*m, std::move(e));
    EXPECT_EQ(pixelAt(kCentre, kCentre), c.expected) << "vertexColours " << int(c.vertexColours);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].colourArray, c.vertexColours != 0);
    expectArraysOff();
  }
}

TEST_F(SceneMaterialTest, TransparencyBlendsAndTurnsDepthWritesOff) {
  struct Case {
    float transparency;
    Rgba expected;
    bool blended;
  };
  for (const Case& c : {Case{0.0f, {255, 255, 255, 255}, false}, Case{0.5f, {128, 128, 128, 64}, true}}) {
    resetFrame();
    draws.clear();
    auto m = material(TextureLayer::kNoTexture);
    m->transparency = c.transparency;
    EXPECT_EQ(m->isTransparent(), c.blended);
    drawOne(*m, quad());
    EXPECT_TRUE(near(pixelAt(kCentre, kCentre), c.expected, 1)) << pixelAt(kCentre, kCentre);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].blend, c.blended);
    EXPECT_EQ(draws[0].depthWrite, !c.blended);
    // The quad lies at window depth 0.5; a transparent one leaves the clear depth.
    EXPECT_NEAR(depthAt(kCentre, kCentre), c.blended ? 1.0f : 0.5f, 1e-3f);
    // And the state is back to the frame's.
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
}

TEST_F(SceneMaterialTest, AlphaTextureOnFirstLayerCutsOutAndKeepsDepthWrites) {
  const int32_t t = scene->addTexture(alphaTexture());
  ASSERT_EQ(scene->texture(t)->hasAlpha, 1);
  auto m = material(t);
  m->transparency = 0.3f;
  drawOne(*m, quad());
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_TRUE(draws[0].alphaTest);
  EXPECT_TRUE(draws[0].blend);
  EXPECT_TRUE(draws[0].depthWrite);
  EXPECT_EQ(pixelAt(24, 40), (Rgba{255, 255, 255, 255}));  // opaque texel
  EXPECT_EQ(pixelAt(40, 40), (Rgba{0, 0, 0, 0}));          // clear texel: cut out
  EXPECT_EQ(pixelAt(40, 24), (Rgba{0, 0, 0, 0}));          // faint texel: cut out
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

TEST_F(SceneMaterialTest, SidednessDecidesWhichFacesShow) {
  struct Case {
    int mode;
    bool counterClockwise;  // the quad seen from its back
    bool visible;
  };
  const Case cases[] = {
      {kCullBackFaces, false, true},  {kCullBackFaces, true, false}, {kCullFrontFaces, false, false},
      {kCullFrontFaces, true, true},  {kTwoSided, false, true},      {kTwoSided, true, true},
  };
  for (bool lightwave : {true, false}) {
    for (const Case& c : cases) {
      resetFrame();
      std::unique_ptr<Surface> m =
          lightwave ? std::unique_ptr<Surface>(material(TextureLayer::kNoTexture))
                    : std::make_unique<Surface>("plain", scene.get());
      m->setSidedness(c.mode);
      drawOne(*m, quad(1, c.counterClockwise));
      EXPECT_EQ(pixelAt(kCentre, kCentre), c.visible ? (Rgba{255, 255, 255, 255}) : (Rgba{0, 0, 0, 0}))
          << (lightwave ? "Mat_LW" : "Surface") << " mode " << c.mode << (c.counterClockwise ? " back" : " front");
    }
  }
  // Scene::render puts the frame's culling back; the cache knows the state.
  EXPECT_FALSE(renderStateCache->cullFace());
}

TEST_F(SceneMaterialTest, EnabledFirstLayerWithoutTextureMovesSecondLayerToSetOne) {
  const int32_t t = scene->addTexture(quadrantTexture());
  auto m = material(TextureLayer::kNoTexture, t);
  m->layer1.enabled = 1;  // but no texture
  auto e = std::make_unique<TestElement>(&draws, 1, -0.5f, -0.5f, 0.5f, 0.5f);
  e->addCollapsedTexCoordSet();  // set 0: every corner on the red texel
  e->addTexCoordSet();           // set 1: the whole picture
  drawOne(*m, std::move(e));
  expectQuadrants("layer 2 on set 1");
  EXPECT_EQ(renderStateCache->enabledUnits(), 1u) << "layer 2 is bound on unit 0";
  EXPECT_EQ(renderStateCache->boundTexture(0), int64_t(scene->texture(t)->glName));
}

TEST_F(SceneMaterialTest, NoFogFlagTurnsFogOffForItsEntryOnly) {
  for (bool lightwave : {true, false}) {
    draws.clear();
    glEnable(GL_FOG);
    std::unique_ptr<Surface> m = lightwave ? std::unique_ptr<Surface>(material(TextureLayer::kNoTexture))
                                           : std::make_unique<Surface>("plain", scene.get());
    RetainedModeData::Bucket bucket;
    bucket.push_back(entryOf(quad(1), kDrawFlagNoFog));
    bucket.push_back(entryOf(quad(2), 0));
    const int32_t extra = 0x10;
    m->draw(bucket, extra);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].id, 1);
    EXPECT_FALSE(draws[0].fog);
    EXPECT_EQ(draws[0].flags, kDrawFlagNoFog | extra);
    EXPECT_EQ(draws[1].id, 2);
    EXPECT_TRUE(draws[1].fog);
    EXPECT_EQ(draws[1].flags, extra);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_EQ(bucket.size(), 2u) << "drawing keeps the entries";
    glDisable(GL_FOG);
  }
}

TEST_F(SceneMaterialTest, PlainSurfaceDrawsNearestFirstInItsScaledColour) {
  Surface m("plain", scene.get());
  m.setColour({1.0f, 0.5f, 0.0f, 1.0f});
  m.setColourFactor(0.5f);
  RetainedModeData::Bucket bucket;
  const float depths[] = {3.0f, -1.0f, 2.0f};
  for (int i = 0; i < 3; ++i) {
    auto e = quad(i + 1);
    e->depth = depths[i];
    bucket.push_back(entryOf(std::move(e)));
  }
  m.draw(bucket, 0);
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].id, 2);
  EXPECT_EQ(draws[1].id, 3);
  EXPECT_EQ(draws[2].id, 1);
  EXPECT_TRUE(near(pixelAt(kCentre, kCentre), Rgba{128, 64, 0, 255}, 1)) << pixelAt(kCentre, kCentre);
  expectArraysOff();
}

// The same material through both roads: one pass on two texture units, and
// two passes on one unit (the driver flag cleared as on a driver without
// GL_ARB_multitexture).
TEST_F(SceneMaterialTest, TwoPassRoadDrawsTheSamePicture) {
  const int32_t a = scene->addTexture(quadrantTexture());
  const int32_t b = scene->addTexture(multiplierTexture());
  struct Case {
    const char* name;
    int32_t layer1;
    int32_t layer2;
    bool layer1EnabledWithoutTexture;
    bool vertexColours;
    float colourFactor;
  };
  const Case cases[] = {
      {"layer 1", a, -1, false, false, 1.0f},
      {"both layers", a, b, false, false, 1.0f},
      {"layer 2 only", -1, b, false, false, 0.8f},
      {"layer 2 after an empty layer 1", -1, b, true, false, 1.0f},
      {"vertex colours and layer 1", a, -1, false, true, 1.0f},
      {"vertex colours and both layers", a, b, false, true, 1.0f},
      {"no texture", -1, -1, false, false, 0.5f},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pictures[2];
    for (int road = 0; road < 2; ++road) {
      resetFrame();
      auto m = material(c.layer1, c.layer2);
      if (c.layer1EnabledWithoutTexture) m->layer1.enabled = 1;
      m->vertexColours = c.vertexColours;
      m->setColour({1.0f, 0.5f, 1.0f, 1.0f});
      m->setColourFactor(c.colourFactor);
      auto e = std::make_unique<TestElement>(&draws, 1, -0.5f, -0.5f, 0.5f, 0.5f);
      e->addTexCoordSet();
      e->addTexCoordSet();
      e->setColours(255, 200, 100, 255);
      // Unit 0 active before the flag goes, as on a one-unit driver.
      renderStateCache->setTextureUnits(0);
      renderStateCache->selectUnit(0);
      has_ARB_multitexture = road == 0 ? 1 : 0;
      drawOne(*m, std::move(e));
      has_ARB_multitexture = 1;
      pictures[road] = framePixels();
      expectArraysOff();
    }
    EXPECT_LE(largestDifference(pictures[0], pictures[1]), 2) << c.name;
  }
}

TEST_F(SceneMaterialTest, TextureIndexOutsideTheSceneDrawsUntextured) {
  scene->addTexture(quadrantTexture());
  struct Case {
    int32_t index;
    bool withScene;
  };
  const Case cases[] = {{1, true}, {7, true}, {-5, true}, {INT32_MAX, true}, {INT32_MIN, true}, {0, false}};
  for (const Case& c : cases) {
    for (int layer : {1, 2}) {
      for (int multitexture : {1, 0}) {
        resetFrame();
        draws.clear();
        auto m = std::make_unique<Mat_LW>("bad", c.withScene ? scene.get() : nullptr);
        TextureLayer& l = layer == 1 ? m->layer1 : m->layer2;
        l.texture = c.index;
        l.enabled = 1;
        m->setColour({0.0f, 1.0f, 0.0f, 1.0f});
        renderStateCache->selectUnit(0);
        has_ARB_multitexture = multitexture;
        drawOne(*m, quad());
        has_ARB_multitexture = 1;
        EXPECT_EQ(pixelAt(kCentre, kCentre), (Rgba{0, 255, 0, 255}))
            << "index " << c.index << " layer " << layer << (c.withScene ? "" : " without scene");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_FALSE(draws[0].texCoordArrayUnit0);
        EXPECT_EQ(renderStateCache->enabledUnits(), 0u);
      }
    }
  }
}

TEST_F(SceneMaterialTest, PieceWithoutTheLayersCoordinatesLeavesNoStaleArrayOn) {
  const int32_t t = scene->addTexture(quadrantTexture());
  auto m = material(t);
  RetainedModeData::Bucket bucket;
  bucket.push_back(entryOf(quad(1)));  // has set 0
  bucket.push_back(entryOf(std::make_unique<TestElement>(&draws, 2, -0.5f, -0.5f, 0.5f, 0.5f)));  // has none
  m->draw(bucket, 0);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_TRUE(draws[0].texCoordArrayUnit0);
  EXPECT_FALSE(draws[1].texCoordArrayUnit0) << "the first piece's coordinates must not be read for the second";
  expectArraysOff();
}

TEST_F(SceneMaterialTest, MaterialOrderKeysAreTheLayerTextures) {
  Surface plain("plain", scene.get());
  EXPECT_EQ(plain.layerTexture(1), -1);
  EXPECT_EQ(plain.layerTexture(2), -1);
  EXPECT_FALSE(plain.isTransparent());
  auto m = material(3, 5);
  EXPECT_EQ(m->layerTexture(1), 3);
  EXPECT_EQ(m->layerTexture(2), 5);
}

}  // namespace
