// LightWave scenes into engine scenes: items, handlers, hierarchy, content
// nodes, lights, cameras, bones, fog, textures with the ".jpg" variant, and
// the fixture scene from file to stored scene to pixels.

#include <gtest/gtest.h>

#include <unistd.h>

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "lightwave/LwsConvert.h"
#include "lightwave/LwsScene.h"
#include "render/LensFlare.h"
#include "scene/Mat_LW.h"
#include "render/MeshPrimitive.h"
#include "render/TextureImage.h"
#include "scene/KeyframeHandler.h"
#include "scene/RotationController.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/TransformNode.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/HeadlessGL.h"

namespace {

// Collects the log lines while it lives.
class LogCapture : public krv::Logger {
 public:
  LogCapture() { previous_ = krv::setLogger(std::unique_ptr<krv::Logger>(this)); }
  ~LogCapture() override { krv::setLogger(std::move(previous_)).release(); }
  void log(const char* format, va_list args) override {
    char buffer[8192];
    vsnprintf(buffer, sizeof buffer, format, args);
    text += buffer;
  }
  bool has(const std::string& line) const { return text.find(line) != std::string::npos; }
  std::string text;

 private:
  std::unique_ptr<krv::Logger> previous_;
};

// A fresh folder under /tmp, removed with its files.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/krv_lwsXXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() {
    for (const std::string& f : files) std::remove((path + "/" + f).c_str());
    rmdir(path.c_str());
  }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(path + "/" + name, std::ios::binary) << text;
    files.push_back(name);
    return path + "/" + name;
  }
  std::string path;
  std::vector<std::string> files;
};

const std::string kFixtureDir = std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models/LWS";

bool fixturesPresent() {
  FILE* f = std::fopen((kFixtureDir + "/simple_cube.lwo").c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

const char* kHeader = "LWSC\n3\nFirstFrame 0\nLastFrame 30\nFramesPerSecond 30\n";

// A motion block whose channels each hold one key, value `values[c]`, or
// two keys for the channels listed in `animated`.
std::string motion(const char* keyword, const std::vector<float>& values, const std::vector<int>& animated = {}) {
  std::string out = std::string(keyword) + "\nNumChannels " + std::to_string(values.size()) + "\n";
  for (size_t c = 0; c < values.size(); ++c) {
    const bool two = std::find(animated.begin(), animated.end(), int(c)) != animated.end();
    out += "Channel " + std::to_string(c) + "\n{ Envelope\n  " + (two ? "2" : "1") + "\n  Key " +
           std::to_string(values[c]) + " 0 0 0 0 0 0\n";
    if (two) out += "  Key " + std::to_string(values[c] + 1) + " 1 0 0 0 0 0\n";
    out += "  Behaviors 1 1\n}\n";
  }
  return out;
}

const std::vector<float> kStill9{0, 0, 0, 0, 0, 0, 1, 1, 1};

// Converts `text` (no textures) with the fixture folder as search directory.
std::unique_ptr<Scene> convert(TempDir& dir, const std::string& text) {
  const std::string path = dir.write("scene.lws", text);
  return LW::loadScene(path, LW::kLoadNoTextures, std::vector<std::string>{dir.path, kFixtureDir});
}

// The transform node of item i: the root's children lie in reverse order of
// attachment, so item i of n is child n - 1 - i, unless it has moved.
std::vector<TransformNode*> topTransforms(const Scene& scene) {
  std::vector<TransformNode*> out;
  for (SceneNode* c = scene.root()->firstChild(); c; c = c->nextSibling())
    out.insert(out.begin(), static_cast<TransformNode*>(c));
  return out;
}

TEST(ConvertScene, ObjectsLoadOnceAndItemsGetTheirHandlers) {
  if (!fixturesPresent()) KRV_SKIP_WITHOUT_FIXTURES(kFixtureDir);
  TempDir dir;
  const std::string text = std::string(kHeader) +
      "LoadObjectLayer 1 simple_cube.lwo\n" + motion("ObjectMotion", {1, 2, 3, 0.5f, 0.25f, 0.125f, 2, 2, 2}) +
      "UnaffectedByFog\n"
      "LoadObjectLayer 1 simple_cube.lwo\n" + motion("ObjectMotion", kStill9, {0, 4, 8}) +
      "PivotPosition 1 2 3\n"
      "AddNullObject Nothing\n";
  std::unique_ptr<Scene> scene = convert(dir, text);
  ASSERT_EQ(scene->primitives().size(), 1u) << "one object file, one primitive";
  ASSERT_NE(dynamic_cast<MeshPrimitive*>(scene->primitive(0)), nullptr);
  EXPECT_FALSE(scene->materials().empty());
  ASSERT_NE(dynamic_cast<ShapeNode*>(scene->root()), nullptr);
  EXPECT_EQ(static_cast<ShapeNode*>(scene->root())->primitiveIndex, ShapeNode::kNoPrimitive);

  const std::vector<TransformNode*> items = topTransforms(*scene);
  ASSERT_EQ(items.size(), 3u);
  auto* a = dynamic_cast<ShapeNode*>(items[0]->firstChild());
  auto* b = dynamic_cast<ShapeNode*>(items[1]->firstChild());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->primitiveIndex, 0);
  EXPECT_EQ(b->primitiveIndex, 0);
  EXPECT_EQ(a->renderFlags, RenderableNode::kRenderNoFog);
  EXPECT_EQ(b->renderFlags, 0);
  EXPECT_EQ(items[2]->firstChild(), nullptr) << "a null object has no content";

  // Single keys everywhere: constant handlers, rotation (pitch, -heading,
  // -bank) in degrees.
  const auto* position = dynamic_cast<const ConstantKeyframeHandler*>(&items[0]->positionHandler());
  ASSERT_NE(position, nullptr);
  Vector3 v;
  position->evaluate(v, 0);
  EXPECT_EQ(v, Vector3(1, 2, 3));
  EXPECT_NE(dynamic_cast<const ConstantKeyframeHandler*>(&items[0]->scaleHandler()), nullptr);
  const auto* rotation = dynamic_cast<const EulerAnglesRotationControler*>(&items[0]->rotationControler());
  ASSERT_NE(rotation, nullptr);
  ASSERT_NE(dynamic_cast<const ConstantKeyframeHandler*>(rotation->angles()), nullptr);
  rotation->angles()->evaluate(v, 0);
  EXPECT_NEAR(v.x, 0.25f * 57.295776f, 1e-3f);
  EXPECT_NEAR(v.y, 0.5f * 57.295776f, 1e-3f);
  EXPECT_NEAR(v.z, 0.125f * 57.295776f, 1e-3f);
  // Two keys in one channel of each triple: envelope handlers.
  EXPECT_NE(dynamic_cast<const LW6KeyframeHandler*>(&items[1]->positionHandler()), nullptr);
  EXPECT_NE(dynamic_cast<const LW6KeyframeHandler*>(&items[1]->scaleHandler()), nullptr);
  const auto* turning = dynamic_cast<const EulerAnglesRotationControler*>(&items[1]->rotationControler());
  ASSERT_NE(turning, nullptr);
  EXPECT_NE(dynamic_cast<const LW6KeyframeHandler*>(turning->angles()), nullptr);
  EXPECT_TRUE(items[1]->hasPivot);
  EXPECT_EQ(items[1]->pivot, Vector3(1, 2, 3));
  // Without channels: the defaults.
  EXPECT_NE(dynamic_cast<const ConstantKeyframeHandler*>(&items[2]->positionHandler()), nullptr);
}

TEST(ConvertScene, ObjectPathsAbsoluteOrWithBackslashes) {
  if (!fixturesPresent()) KRV_SKIP_WITHOUT_FIXTURES(kFixtureDir);
  const std::string models = std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models";
  // Relative names are tried in the search folders; "\\" separates folders
  // as on the original platform; a name starting with "/" is absolute.
  const std::string names[] = {"LWS\\simple_cube.lwo", "LWS/simple_cube.lwo", kFixtureDir + "/simple_cube.lwo"};
  for (const std::string& name : names) {
    TempDir dir;
    const std::string path = dir.write("scene.lws", std::string(kHeader) + "LoadObjectLayer 1 " + name + "\n");
    std::unique_ptr<Scene> scene = LW::loadScene(path, LW::kLoadNoTextures, std::vector<std::string>{models});
    ASSERT_EQ(scene->primitives().size(), 1u) << name;
    auto* mesh = dynamic_cast<MeshPrimitive*>(scene->primitive(0));
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_FALSE(mesh->pieces().empty()) << name;
  }
}

TEST(ConvertScene, LightsAndCameras) {
  TempDir dir;
  const std::string text = std::string(kHeader) +
      "AddLight\nLightName Falloff1\nLightColor 1 0.5 0.25\nLightIntensity 2\nLightType 1\nLightFalloffType 1\nLightRange 10\n"
      "AddLight\nLightName Spot\nLightType 2\nLightConeAngle 30\nLightFalloffType 2\nLightRange 4\nLensFlare 1\n"
      "AddLight\nLightName Sun\nLightType 0\nLightFalloffType 3\nLightRange 0\n"
      "AddCamera\nZoomFactor 3.2\nNearClipDistance 0.1\nKV_FarClipDistance 900\n";
  LogCapture log;
  std::unique_ptr<Scene> scene = convert(dir, text);
  const std::vector<TransformNode*> items = topTransforms(*scene);
  ASSERT_EQ(items.size(), 4u);
  struct Want {
    Vector4 colour;
    float constant, linear, quadratic, cutoff;
    uint8_t flare, directional;
  };
  const Want wants[] = {
      {{2, 1, 0.5f, 1}, 1, 0.1f, 0, 180, 0, 0},
      {{0, 0, 0, 1}, 0, 0, 0.25f, 30, 1, 0},
      {{0, 0, 0, 1}, 1, 0, 0, 180, 0, 1},  // no range: the defaults, and a warning
  };
  for (int i = 0; i < 3; ++i) {
    auto* light = dynamic_cast<LightNode*>(items[i]->firstChild());
    ASSERT_NE(light, nullptr) << i;
    EXPECT_EQ(light->params.colour, wants[i].colour) << i;
    EXPECT_FLOAT_EQ(light->params.constantAttenuation, wants[i].constant) << i;
    EXPECT_FLOAT_EQ(light->params.linearAttenuation, wants[i].linear) << i;
    EXPECT_FLOAT_EQ(light->params.quadraticAttenuation, wants[i].quadratic) << i;
    EXPECT_EQ(light->params.spotCutoff, wants[i].cutoff) << i;
    EXPECT_EQ(light->params.hasFlare, wants[i].flare) << i;
    EXPECT_EQ(light->params.directional, wants[i].directional) << i;
  }
  EXPECT_TRUE(log.has("** Warning: light 'Sun' has falloff type 3 but no range"));
  EXPECT_EQ(scene->lights().size(), 3u);
  auto* camera = dynamic_cast<CameraNode*>(items[3]->firstChild());
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(camera->localCamera().nearDist(), 0.32f, 1e-6f);
  EXPECT_NEAR(camera->localCamera().halfWidth(), 0.1f, 1e-7f);
  EXPECT_NEAR(camera->localCamera().halfHeight(), 0.1f, 1e-7f);
  EXPECT_EQ(camera->localCamera().farDist(), 900.0f);
  EXPECT_EQ(camera->localCamera().target(), Vector3(0, 0, 1));
  EXPECT_EQ(scene->cameras().size(), 1u);
}

TEST(ConvertScene, HierarchyFollowsParentItems) {
  // Items: 0 null A, 1 null B (child of A), 2 null C (child of item 5, a
  // later one), 3 null D (parent object 9: missing), 4 and 5 nulls E and F
  // parented to each other (a cycle), 6 camera (child of null B).
  TempDir dir;
  const std::string text = std::string(kHeader) +
      "AddNullObject A\n"
      "AddNullObject B\nParentItem 10000000\n"
      "AddNullObject C\nParentItem 10000005\n"
      "AddNullObject D\nParentItem 10000009\n"
      "AddNullObject E\nParentItem 10000005\n"
      "AddNullObject F\nParentItem 10000004\n"
      "AddCamera\nParentItem 10000001\n";
  LogCapture log;
  std::unique_ptr<Scene> scene = convert(dir, text);
  ASSERT_NE(scene, nullptr);
  // Under the root: A, D and one of the cycle E/F.
  std::vector<SceneNode*> top;
  for (SceneNode* c = scene->root()->firstChild(); c; c = c->nextSibling()) top.push_back(c);
  EXPECT_EQ(top.size(), 3u);
  EXPECT_TRUE(log.has("** Warning: item 3: parent item not found"));
  EXPECT_TRUE(log.has("parent cycle"));
  // A holds B, B holds the camera's transform.
  SceneNode* a = top.back();
  ASSERT_NE(a->firstChild(), nullptr);
  SceneNode* b = a->firstChild();
  ASSERT_NE(b->firstChild(), nullptr);
  EXPECT_NE(dynamic_cast<CameraNode*>(b->firstChild()->firstChild()), nullptr);
  // The scene still animates: no cycle made it into the tree.
  scene->animate(0);
}

// A chain of `items` null objects, each the child of the one before it or,
// `reversed`, of the one after it. With `moving`, every item moves on its
// nine channels, so the deepest holds the most nested records a node can.
std::string chainScene(int items, bool reversed, bool moving = true) {
  std::string text = kHeader;
  const std::string channels = moving ? motion("ObjectMotion", kStill9, {0, 3, 6}) : std::string();
  char parent[32];
  for (int i = 0; i < items; ++i) {
    text += "AddNullObject N" + std::to_string(i) + "\n" + channels;
    const int p = reversed ? i + 1 : i - 1;
    if (p >= 0 && p < items) {
      std::snprintf(parent, sizeof parent, "ParentItem 1%07X\n", p);
      text += parent;
    }
  }
  return text;
}

// Levels of the tree under and including `node`, counted without recursion.
int treeDepth(const SceneNode* node) {
  int deepest = 0;
  std::vector<std::pair<const SceneNode*, int>> pending{{node, 1}};
  while (!pending.empty()) {
    const auto [n, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const SceneNode* c = n->firstChild(); c; c = c->nextSibling()) pending.emplace_back(c, depth + 1);
  }
  return deepest;
}

// A parent chain converts as deep as a scene file can hold: the scene
// stores, reads back and animates. One item deeper, in either order of the
// items, and far deeper (which no walk of the tree would survive by
// recursion) the conversion fails with a clear message and frees what it
// made.
TEST(ConvertScene, ParentChainsStopAtTheDepthASceneFileHolds) {
  TempDir dir;
  const int deepest = LW::kMaxNodeDepth - 1;  // items: the root is one level more
  {
    std::unique_ptr<Scene> scene = convert(dir, chainScene(deepest, false));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(treeDepth(scene->root()), LW::kMaxNodeDepth);
    const std::string stored = dir.path + "/deep.krv";
    dir.files.push_back("deep.krv");
    std::string why;
    ASSERT_TRUE(saveSceneFile(*scene, stored, &why)) << why;
    std::unique_ptr<Scene> back = loadSceneFile(stored, &why);
    ASSERT_NE(back, nullptr) << why;
    EXPECT_EQ(treeDepth(back->root()), LW::kMaxNodeDepth);
    back->animate(0.5f);
  }
  for (const auto& [items, reversed] : {std::pair{deepest + 1, false}, std::pair{deepest + 1, true},
                                        std::pair{30000, false}, std::pair{30000, true}}) {
    LogCapture log;
    EXPECT_THROW(convert(dir, chainScene(items, reversed, items <= deepest + 1)), bool)
        << items << (reversed ? " reversed" : "");
    EXPECT_TRUE(log.has("levels a scene file holds")) << items << (reversed ? " reversed" : "");
  }
}

TEST(ConvertScene, BonesMakeASkinAndAccumulateTheirRest) {
  if (!fixturesPresent()) KRV_SKIP_WITHOUT_FIXTURES(kFixtureDir);
  TempDir dir;
  const std::string text = std::string(kHeader) +
      "LoadObjectLayer 1 simple_cube.lwo\n"
      "AddBone\nBoneName Root\nBoneActive 1\nBoneRestPosition 0 1 0\nBoneRestDirection 90 0 0\nBoneRestLength 1\n"
      "BoneStrength 1\nParentItem 10000000\n" + motion("BoneMotion", {0, 1, 0, 1.5707963f, 0, 0, 1, 1, 1}) +
      "BoneFalloffType 2\n"
      "AddBone\nBoneName Tip\nBoneActive 1\nBoneRestPosition 0 0 1\nBoneRestDirection 0 0 0\nBoneRestLength 1\n"
      "BoneStrength 1\nParentItem 40000000\n" + motion("BoneMotion", {0, 0, 1, 0, 0, 0, 1, 1, 1}) +
      "AddBone\nBoneName Stray\nBoneActive 1\nParentItem 10000007\n";
  LogCapture log;
  std::unique_ptr<Scene> scene = convert(dir, text);
  const std::vector<TransformNode*> items = topTransforms(*scene);
  // The object and the stray bone stay at the top; the bones went below.
  ASSERT_EQ(items.size(), 2u);
  auto* skin = dynamic_cast<SkinNode*>(items[0]->firstChild());
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->source(), scene->primitive(0));
  ASSERT_NE(skin->deformed(), nullptr);
  EXPECT_EQ(scene->primitives().size(), 2u);
  EXPECT_TRUE(log.has("** Warning: bone 'Stray' is not correctly parented (bone is ignored)"));

  // Root bone: its transform under the skin, its bone under that.
  auto* rootPlace = dynamic_cast<TransformNode*>(skin->firstChild());
  ASSERT_NE(rootPlace, nullptr);
  BoneNode* rootBone = nullptr;
  TransformNode* tipPlace = nullptr;
  for (SceneNode* c = rootPlace->firstChild(); c; c = c->nextSibling()) {
    if (auto* bone = dynamic_cast<BoneNode*>(c)) rootBone = bone;
  }
  ASSERT_NE(rootBone, nullptr);
  EXPECT_EQ(rootBone->skin, skin);
  EXPECT_EQ(rootBone->restPosition, Vector3(0, 1, 0));
  EXPECT_EQ(rootBone->restAngles, Vector3(0, 90, 0));
  EXPECT_EQ(rootBone->falloffExponent, 4.0f);
  // Tip bone: its transform under the root bone's content node.
  tipPlace = dynamic_cast<TransformNode*>(rootBone->firstChild());
  ASSERT_NE(tipPlace, nullptr);
  auto* tipBone = dynamic_cast<BoneNode*>(tipPlace->firstChild());
  ASSERT_NE(tipBone, nullptr);
  EXPECT_EQ(tipBone->falloffExponent, 2.0f);
  // Rest relative to the parent: heading 90 turns +Z onto +X.
  EXPECT_NEAR(tipBone->restPosition.x, 1.0f, 1e-5f);
  EXPECT_NEAR(tipBone->restPosition.y, 1.0f, 1e-5f);
  EXPECT_NEAR(tipBone->restPosition.z, 0.0f, 1e-5f);
  EXPECT_EQ(tipBone->restAngles, Vector3(0, 90, 0));

  // Each frame the bones report to the skin.
  scene->animate(0);
  EXPECT_EQ(skin->updatedBones().size(), 2u);
}

TEST(ConvertScene, MiscValuesAndFogWarnings) {
  TempDir dir;
  struct Case {
    const char* fog;
    bool minWarning, maxWarning;
  };
  const Case cases[] = {
      {"FogType 1\nFogMinAmount 0.2\nFogMaxAmount 1\n", true, false},
      {"FogType 1\nFogMinAmount 0\nFogMaxAmount 0.5\n", false, true},
      {"FogType 0\nFogMinAmount 0.2\nFogMaxAmount 0.5\n", false, false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    std::unique_ptr<Scene> scene = convert(dir, std::string(kHeader) +
        "AmbientColor 1 0.5 0.25\nAmbientIntensity 0.5\nBackdropColor 0.1 0.2 0.3\nFogMinDistance 2\n"
        "FogMaxDistance 20\nFogColor 0.4 0.5 0.6\n" + c.fog);
    EXPECT_EQ(log.has("** Warning: Fog Min Amount is not taken into account"), c.minWarning) << c.fog;
    EXPECT_EQ(log.has("** Warning: Fog Max Amount is not taken into account"), c.maxWarning) << c.fog;
    EXPECT_EQ(scene->colourA, Vector4(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(scene->colourB, Vector4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(scene->fogStart, 2.0f);
    EXPECT_EQ(scene->fogEnd, 20.0f);
    EXPECT_EQ(scene->fogColour, Vector4(0.4f, 0.5f, 0.6f, 0.0f));
  }
  for (const char* line : {"Processing objects ---", "Processing surfaces ---", "Processing keyframes ---",
                           "Processing scene hierarchy ---", "Processing misc. ---", "**  OK.  **"}) {
    LogCapture log;
    convert(dir, kHeader);
    EXPECT_TRUE(log.has(line)) << line;
  }
}

TEST(ConvertScene, ErrorsPassToTheCaller) {
  TempDir dir;
  EXPECT_THROW(convert(dir, "LWSC\n4\n"), bool);
  EXPECT_THROW(LW::loadScene(dir.path + "/absent.lws", LW::kLoadNoTextures, std::vector<std::string>{}), bool);
  // An object file that is not an object.
  dir.write("junk.lwo", "FORM\0\0\0\4JUNK");
  EXPECT_THROW(convert(dir, std::string(kHeader) + "LoadObjectLayer 1 junk.lwo\n"), bool);
  // A scene file that never ends stops at the cap instead of filling memory.
  LogCapture log;
  EXPECT_THROW(LW::loadScene("/dev/zero", LW::kLoadNoTextures, std::vector<std::string>{}), bool);
  EXPECT_TRUE(log.has("'/dev/zero' is longer than the 64 MB a scene file may have.")) << log.text;
}

// --- With a GL context -------------------------------------------------------------------

class ConvertGLTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800;   // pixels
  static constexpr int kHeight = 600;  // pixels

  void SetUp() override {
    if (const std::string why = openHeadlessDevice(kWidth, kHeight, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glViewport(0, 0, kWidth, kHeight);
  }

  void TearDown() override {
    closeHeadlessDevice(surface, device);
  }

  // The frame of `scene` at `time` through camera 0, as RGBA rows.
  static std::vector<uint8_t> frame(Scene& scene, float time) {
    glClearColor(scene.colourB.x, scene.colourB.y, scene.colourB.z, 1.0f);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.setCamera(0);
    scene.animate(time);
    scene.render();
    glFinish();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
};

// Writes a 4x4 picture; `red` tells the two apart.
bool writePicture(const std::string& path, FREE_IMAGE_FORMAT format, uint8_t red) {
  FIBITMAP* dib = FreeImage_Allocate(4, 4, 24);
  for (int y = 0; y < 4; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < 4; ++x) {
      line[3 * x + FI_RGBA_RED] = red;
      line[3 * x + FI_RGBA_GREEN] = 0;
      line[3 * x + FI_RGBA_BLUE] = 0;
    }
  }
  const bool ok = FreeImage_Save(format, dib, path.c_str(), 0) != 0;
  FreeImage_Unload(dib);
  return ok;
}

TEST_F(ConvertGLTest, TexturesPreferTheJpgVariantAndLoadOnce) {
  TempDir dir;
  ASSERT_TRUE(writePicture(dir.path + "/wall.png", FIF_PNG, 10));
  ASSERT_TRUE(writePicture(dir.path + "/wall.jpg", FIF_JPEG, 250));
  ASSERT_TRUE(writePicture(dir.path + "/floor.png", FIF_PNG, 10));
  dir.files = {"wall.png", "wall.jpg", "floor.png"};
  LW::ImportContext context(dir.path);
  context.options = LW::kLoadTexturesAs24Bit;
  Scene scene;
  LogCapture log;
  EXPECT_EQ(LW::loadTexture(scene, context, "Wall.PNG", 0), 0);
  ASSERT_EQ(scene.textures().size(), 1u);
  EXPECT_EQ(scene.textures()[0]->name, "wall.jpg");
  EXPECT_TRUE(log.has("** loading image wall.jpg [as : "));
  EXPECT_TRUE(log.has("loading OK (0)"));
  EXPECT_EQ(LW::loadTexture(scene, context, "wall.tga", 1), 0) << "the same .jpg: found again";
  EXPECT_EQ(LW::loadTexture(scene, context, "floor.png", 1), 1);
  EXPECT_EQ(scene.textures()[1]->name, "floor.png");
  EXPECT_EQ(LW::loadTexture(scene, context, "", 0), -1);
  EXPECT_EQ(LW::loadTexture(scene, context, "missing.png", 0), -1);
  EXPECT_TRUE(log.has("** loading image missing.png (not found)"));
  EXPECT_TRUE(log.has("FAILED !"));
  context.options = LW::kLoadNoTextures;
  EXPECT_EQ(LW::loadTexture(scene, context, "floor2.png", 0), -1);
  EXPECT_EQ(scene.textures().size(), 2u);
}

TEST_F(ConvertGLTest, FixtureSceneStoresAndDrawsTheSamePixels) {
  if (!fixturesPresent()) KRV_SKIP_WITHOUT_FIXTURES(kFixtureDir);
  std::unique_ptr<Scene> converted =
      LW::loadScene(kFixtureDir + "/move_x_oldformat_6.lws", LW::kLoadTexturesAs24Bit, std::vector<std::string>{kFixtureDir});
  ASSERT_NE(converted, nullptr);
  converted->prepare();
  ASSERT_EQ(converted->cameras().size(), 1u);
  ASSERT_EQ(converted->lights().size(), 1u);

  char path[] = "/tmp/krv_convertXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string error;
  ASSERT_TRUE(saveSceneFile(*converted, path, &error)) << error;
  std::unique_ptr<Scene> stored = loadSceneFile(path, &error);
  std::remove(path);
  ASSERT_NE(stored, nullptr) << error;

  for (float time : {0.0f, 0.5f, 1.0f}) {
    const std::vector<uint8_t> direct = frame(*converted, time);
    const std::vector<uint8_t> back = frame(*stored, time);
    size_t differ = 0, lit = 0;
    for (size_t i = 0; i < direct.size(); i += 4) {
      if (direct[i] != back[i] || direct[i + 1] != back[i + 1] || direct[i + 2] != back[i + 2]) ++differ;
      if (direct[i] || direct[i + 1] || direct[i + 2]) ++lit;
    }
    EXPECT_GT(lit, 1000u) << "the cube is in view at " << time;
    // Stored meshes hold quantised positions: an edge pixel may flip.
    EXPECT_LT(differ, direct.size() / 4 / 1000) << "at " << time;
  }
}

}  // namespace
