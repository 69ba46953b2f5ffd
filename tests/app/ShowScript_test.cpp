// The show script on a headless device, in a folder holding only five small
// scene files under the show's scene names: what it schedules, what it loads
// at once under each value of the background flag, the title's blinking with
// the cubes scene, and which camera each view of the fireworks and of the
// finale shows (each camera of the small scenes sees a cube of its own
// colour).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MusicEvents.h"
#include "app/ShowScript.h"
#include "brushes/BitmapBrush.h"
#include "brushes/BrushAlphaToStencil.h"
#include "brushes/BrushBackdrop.h"
#include "brushes/BrushEnvelopeValue.h"
#include "brushes/BrushEnvelopeZoomFactor.h"
#include "brushes/BrushFlat.h"
#include "brushes/BrushFrontdrop.h"
#include "brushes/BrushMesh.h"
#include "brushes/BrushMeshInScene.h"
#include "brushes/BrushOmbres.h"
#include "brushes/BrushScene.h"
#include "brushes/SampleBrush.h"
#include "render/Camera.h"
#include "render/FrameState.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"
#include "show/ActiveBrushes.h"
#include "show/BitmapEvents.h"
#include "show/BitmapStock.h"
#include "show/Events.h"
#include "show/MeshEvents.h"
#include "show/MeshStock.h"
#include "show/SceneEvents.h"
#include "show/SceneStock.h"
#include "show/TimeLine.h"
#include "tests/brushes/BrushTestSupport.h"
#include "tests/scene/SceneGraphTestSupport.h"
#include "tests/support/HeadlessDevice.h"

namespace {

namespace fs = std::filesystem;

const char* const kSceneFiles[] = {"mosquee.krv", "cubes.krv", "metaballs.krv", "Artifice.krv", "fin2.krv"};

// What camera i of the test scenes sees: a cube of this colour filling its
// view.
const Rgba kCameraColours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};

// An event of the timeline as the tests compare them: time (seconds of show
// time) and a name saying what it does.
struct Scheduled {
  float time;
  std::string what;
};

bool operator==(const Scheduled& a, const Scheduled& b) {
  return std::fabs(a.time - b.time) < 1e-3f && a.what == b.what;
}

std::ostream& operator<<(std::ostream& out, const Scheduled& s) { return out << s.time << " " << s.what; }

// What a brush is and what it draws, as the expected lists name it.
std::string brushKind(const krv::Brush* brush) {
  using namespace krv;
  if (auto* b = dynamic_cast<const BrushScene*>(brush)) return "scene " + b->sceneName;
  if (auto* b = dynamic_cast<const BrushMeshInScene*>(brush)) return "mesh in scene " + b->meshName;
  if (auto* b = dynamic_cast<const BrushMesh*>(brush)) return "mesh " + b->meshName;
  if (auto* b = dynamic_cast<const BrushOmbres*>(brush)) return "shadows " + b->centreMeshName;
  if (auto* b = dynamic_cast<const BrushFrontdrop*>(brush)) return "frontdrop " + b->pictureName;
  if (auto* b = dynamic_cast<const BrushBackdrop*>(brush)) return "backdrop " + b->pictureName;
  if (auto* b = dynamic_cast<const BrushAlphaToStencil*>(brush)) return "stencil " + b->pictureName;
  if (auto* b = dynamic_cast<const SampleBrush*>(brush)) return "strip " + b->pictureName;
  if (auto* b = dynamic_cast<const BitmapBrush*>(brush)) return "picture " + b->pictureName;
  if (dynamic_cast<const BrushEnvelopeValue*>(brush)) return "value";
  if (auto* b = dynamic_cast<const BrushEnvelopeZoomFactor*>(brush)) return "zoom " + b->scene;
  if (dynamic_cast<const BrushFlat*>(brush)) return "flash";
  return "?";
}

class ShowScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = openHeadlessDevice(800, 600, surface_, device_); !why.empty()) GTEST_FAIL() << why;
    registerPersistentClasses();
    previous_ = fs::current_path();
    folder_ = fs::path(::testing::TempDir()) / ("show_script_" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "demo");
    for (const char* name : kSceneFiles) writeScene((folder_ / "demo" / name).string());
    fs::current_path(folder_);
  }

  void TearDown() override {
    krv::timeLine().clear();
    krv::timeLine().setBaseTime(0.0f);
    krv::activeBrushes().clear();
    krv::releaseShow();
    krv::bitmapStock().clear();
    closeHeadlessDevice(surface_, device_);
    if (!previous_.empty()) fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A scene with four cameras 100 units apart, each looking at a cube of its
  // own colour (kCameraColours) that fills its view and that no other camera
  // sees.
  static void writeScene(const std::string& path) {
    Scene scene;
    scene.setRoot(new TransformNode(&scene));
    for (int i = 0; i < 4; ++i) {
      const float x = 100.0f * static_cast<float>(i);
      (new CameraNode(Camera({x, 0, -10}, {x, 0, 0}, {0, 1, 0}, 1.0f, 100.0f, 0.5f, 0.375f), &scene))
          ->attachTo(scene.root());
      const std::string material = "camera " + std::to_string(i);
      auto surface = std::make_unique<Surface>(material, &scene);
      const Rgba& c = kCameraColours[i];
      surface->setColour({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f});
      scene.addMaterial(std::move(surface));
      // 20 units from the camera, 20 units half wide: the view is 10 wide there.
      const int32_t cube = scene.addPrimitive(graph_test::cubeMesh({x, 0, 30}, 20.0f, material));
      (new ShapeNode(&scene, cube))->attachTo(scene.root());
    }
    std::string error;
    ASSERT_TRUE(saveSceneFile(scene, path, &error)) << error;
  }

  // Draws the frame at `time` (seconds of show time) as the frame loop does,
  // without presenting it.
  static void drawAt(float time) {
    krv::resetFrameState();
    krv::timeLine().advance(time);
    krv::activeBrushes().render(time);
  }

  // Every pending event of one class, by time, named by `name`.
  template <typename E, typename Name>
  static std::vector<Scheduled> scheduled(Name name) {
    std::vector<Scheduled> found;
    for (const krv::TimeLineEvent* event : krv::timeLine().pendingEvents())
      if (auto* e = dynamic_cast<const E*>(event)) found.push_back({event->time(), name(*e)});
    return found;
  }

  // Fires the whole timeline, one event time after the other, and lists the
  // brushes each advance activated. Only for a show without background loads.
  static std::vector<Scheduled> activations() {
    std::vector<Scheduled> found;
    std::vector<float> times;
    for (const krv::TimeLineEvent* event : krv::timeLine().pendingEvents())
      if (dynamic_cast<const krv::EvtActivateBrush*>(event)) times.push_back(event->time());
    krv::timeLine().rewind();
    std::vector<krv::Brush*> seen;
    for (float time : times) {
      krv::timeLine().advance(time);
      for (int layer = 0; layer < krv::ActiveBrushes::kLayerCount; ++layer)
        for (krv::Brush* brush : krv::activeBrushes().layer(layer))
          if (std::find(seen.begin(), seen.end(), brush) == seen.end()) {
            seen.push_back(brush);
            found.push_back({time, brushKind(brush)});
          }
    }
    return found;
  }

  std::unique_ptr<platform::HeadlessSurface> surface_;
  std::unique_ptr<KV_3Ddevice> device_;
  fs::path previous_, folder_;
};

TEST_F(ShowScriptTest, BackgroundFlagDecidesWhichScenesLoadDuringTheShow) {
  const auto sceneLoads = [] { return scheduled<krv::EvtLoadScene>([](auto& e) { return e.fileName(); }); };

  krv::buildShow(true);
  EXPECT_EQ(sceneLoads(), (std::vector<Scheduled>{
                              {43.1f, "demo\\cubes.krv"}, {75.6f, "demo\\metaballs.krv"}, {127.1f, "demo\\fin2.krv"}}));
  // The mosque and the fireworks are always read while the script runs.
  EXPECT_NE(krv::sceneStock().get("demo\\mosquee.krv"), nullptr);
  EXPECT_NE(krv::sceneStock().get("demo\\Artifice.krv"), nullptr);
  EXPECT_EQ(krv::sceneStock().get("demo\\cubes.krv"), nullptr);

  TearDown();
  SetUp();
  krv::buildShow(false);
  EXPECT_TRUE(sceneLoads().empty());
  for (const char* name : kSceneFiles) {
    const krv::SceneStockEntry* entry = krv::sceneStock().get(std::string("demo\\") + name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_NE(entry->scene(), nullptr) << name;
  }
  // Each scene leaves the stock when its last brush is done.
  EXPECT_EQ(scheduled<krv::EvtUnloadScene>([](auto& e) { return e.fileName(); }),
            (std::vector<Scheduled>{{75.1f, "demo\\mosquee.krv"},
                                    {95.1f, "demo\\cubes.krv"},
                                    {127.6f, "demo\\metaballs.krv"}}));
}

TEST_F(ShowScriptTest, ResourcesAreReleasedWhenTheirScopeCloses) {
  krv::buildShow(false);
  const auto name = [](auto& e) { return e.fileName(); };
  EXPECT_EQ(scheduled<krv::EvtUnloadMesh>(name),
            (std::vector<Scheduled>{
                {15.5f, "demo\\intro\\objet\\noeud.lwo"},
                {42.5f, "demo\\ombres\\krv.lwo"},
                {42.5f, "demo\\ombres\\1.lwo"},
                {42.5f, "demo\\ombres\\2.lwo"},
                {42.5f, "demo\\ombres\\3.lwo"},
                {75.1f, "demo\\Mosquee\\volum1OK2.lwo"},
                {75.1f, "demo\\Mosquee\\volum1OK2sym.lwo"},
                {75.1f, "demo\\Mosquee\\volum2OK.lwo"},
                {75.1f, "demo\\Mosquee\\volum2OKsym.lwo"},
                {75.1f, "demo\\Mosquee\\volum3OK.lwo"},
                {75.1f, "demo\\Mosquee\\volum3OKsym.lwo"},
                {75.1f, "demo\\Mosquee\\volumPlaf.lwo"},
                {75.1f, "demo\\Mosquee\\volumPlaf-sym.lwo"},
            }));
  EXPECT_EQ(scheduled<krv::EvtUnloadBitmap>(name), (std::vector<Scheduled>{
                                                       {15.5f, "demo\\fil1.png"},
                                                       {15.5f, "demo\\fil2.png"},
                                                       {15.5f, "demo\\fil3.png"},
                                                       {42.5f, "demo\\backs\\1.jpg"},
                                                       {42.5f, "demo\\frontdrop.jpg"},
                                                       {93.6f, "demo\\Windrose.jpg"},
                                                       {126.6f, "velic"},
                                                       {126.6f, "demo\\greetings.jpg"},
                                                       {166.1f, "demo\\cite-alpha.png"},
                                                       {1241.1f, "demo\\backs\\biglogo.jpg"},
                                                   }));
  EXPECT_EQ(scheduled<krv::EvtLoadBitmapAlpha>(name), (std::vector<Scheduled>{
                                                          {0.0f, "demo\\fil1.png"},
                                                          {0.0f, "demo\\fil2.png"},
                                                          {0.0f, "demo\\fil3.png"},
                                                          {93.6f, "demo\\greetings.jpg"},
                                                          {126.6f, "demo\\cite-alpha.png"},
                                                      }));
  EXPECT_EQ(scheduled<krv::EvtLoadBitmapBackdrop>(name), (std::vector<Scheduled>{
                                                             {15.5f, "demo\\frontdrop.jpg"},
                                                             {241.1f, "demo\\backs\\biglogo.jpg"},
                                                         }));
  EXPECT_EQ(scheduled<EvtStartMusic>([](auto&) { return std::string("module"); }),
            (std::vector<Scheduled>{{166.1f, "module"}}));
}

TEST_F(ShowScriptTest, EveryBrushIsActivatedInItsSectionInOrder) {
  krv::buildShow(false);
  const std::vector<Scheduled> expected = {
      // Intro: the sky, the first mesh brush, the three strips each with its
      // scroll value; the second and third mesh brushes join later.
      {0.0f, "backdrop demo\\backs\\1.jpg"},
      {0.0f, "mesh demo\\intro\\objet\\noeud.lwo"},
      {0.0f, "strip demo\\fil1.png"},
      {0.0f, "value"},
      {0.0f, "strip demo\\fil2.png"},
      {0.0f, "value"},
      {0.0f, "strip demo\\fil3.png"},
      {0.0f, "value"},
      {4.5f, "mesh demo\\intro\\objet\\noeud.lwo"},
      {7.5f, "mesh demo\\intro\\objet\\noeud.lwo"},
      // Shadows.
      {15.5f, "frontdrop demo\\frontdrop.jpg"},
      {15.5f, "backdrop demo\\backs\\1.jpg"},
      {15.5f, "shadows demo\\ombres\\krv.lwo"},
      {42.25f, "flash"},
      // Mosque: the scene, then its eight light shafts.
      {42.5f, "scene demo\\mosquee.krv"},
      {42.5f, "mesh in scene demo\\Mosquee\\volum1OK2.lwo"},
      {42.5f, "mesh in scene demo\\Mosquee\\volum1OK2sym.lwo"},
      {42.5f, "mesh in scene demo\\Mosquee\\volum2OK.lwo"},
      {42.5f, "mesh in scene demo\\Mosquee\\volum2OKsym.lwo"},
      {42.5f, "mesh in scene demo\\Mosquee\\volum3OK.lwo"},
      {42.5f, "mesh in scene demo\\Mosquee\\volum3OKsym.lwo"},
      {42.5f, "mesh in scene demo\\Mosquee\\volumPlaf.lwo"},
      {42.5f, "mesh in scene demo\\Mosquee\\volumPlaf-sym.lwo"},
      // Title and cubes.
      {75.1f, "backdrop demo\\Windrose.jpg"},
      {75.1f, "scene demo\\cubes.krv"},
      // Metaballs and greetings.
      {93.6f, "picture velic"},
      {93.6f, "picture demo\\greetings.jpg"},
      {93.6f, "scene demo\\metaballs.krv"},
      {93.6f, "zoom demo\\metaballs.krv"},
      // Fireworks: the wide view, the city's stencil, the inset view.
      {126.6f, "scene demo\\Artifice.krv"},
      {126.6f, "stencil demo\\cite-alpha.png"},
      {126.6f, "scene demo\\Artifice.krv"},
      // Finale: four quarters, then the flash.
      {166.1f, "scene demo\\fin2.krv"},
      {166.1f, "scene demo\\fin2.krv"},
      {166.1f, "scene demo\\fin2.krv"},
      {166.1f, "scene demo\\fin2.krv"},
      {240.85f, "flash"},
      {241.1f, "backdrop demo\\backs\\biglogo.jpg"},
  };
  // Activation order inside one advance is the order of the layers, then of
  // activation; sort both lists the same way before comparing by time.
  std::vector<Scheduled> actual = activations();
  const auto byTime = [](const Scheduled& a, const Scheduled& b) { return a.time < b.time - 1e-3f; };
  std::vector<Scheduled> sortedExpected = expected;
  std::stable_sort(sortedExpected.begin(), sortedExpected.end(), byTime);
  std::stable_sort(actual.begin(), actual.end(), byTime);
  // Within one time the two lists may differ only in layer order: compare
  // them as multisets per time.
  ASSERT_EQ(actual.size(), sortedExpected.size());
  auto key = [](const Scheduled& s) { return std::make_pair(std::lround(s.time * 100), s.what); };
  std::vector<std::pair<long, std::string>> a, e;
  for (const Scheduled& s : actual) a.push_back(key(s));
  for (const Scheduled& s : sortedExpected) e.push_back(key(s));
  std::sort(a.begin(), a.end());
  std::sort(e.begin(), e.end());
  EXPECT_EQ(a, e);
}

TEST_F(ShowScriptTest, TitleAndCubesBlinkUntilTheSceneStays) {
  krv::buildShow(false);
  krv::timeLine().rewind();
  krv::timeLine().advance(krv::kSectionCubes);
  krv::BrushScene* cubes = nullptr;
  krv::BrushBackdrop* title = nullptr;
  for (krv::Brush* brush : krv::activeBrushes().layer(0)) {
    if (auto* scene = dynamic_cast<krv::BrushScene*>(brush); scene && scene->sceneName == "demo\\cubes.krv")
      cubes = scene;
    if (auto* backdrop = dynamic_cast<krv::BrushBackdrop*>(brush); backdrop && backdrop->pictureName == "demo\\Windrose.jpg")
      title = backdrop;
  }
  ASSERT_NE(cubes, nullptr);
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(cubes->visible);
  EXPECT_TRUE(title->visible);

  const float blinks[] = {0.35f, 0.6f, 0.8f, 1.1f, 1.35f, 1.5f, 1.6f, 1.7f, 1.8f};
  bool sceneShown = true;
  for (float blink : blinks) {
    krv::timeLine().advance(krv::kSectionCubes + blink + 0.01f);
    EXPECT_EQ(cubes->visible, sceneShown) << blink;
    EXPECT_EQ(title->visible, !sceneShown) << blink;
    sceneShown = !sceneShown;
  }
  krv::timeLine().advance(krv::kSectionCubes + 5.0f);
  EXPECT_TRUE(cubes->visible);
  EXPECT_FALSE(title->visible);
}

TEST_F(ShowScriptTest, EachViewShowsTheCameraTheScriptChose) {
  // The city's outline: opaque over the left 256 columns of its picture, so
  // its stencil covers x 0 to 255 of the bottom 256 rows once it has risen.
  brushtest::writeGreyPicture(folder_ / "demo" / "cite-alpha.png", 1024, 256,
                              [](int x, int) { return uint8_t(x < 256 ? 255 : 0); });
  krv::buildShow(false);
  krv::timeLine().rewind();
  // Where each view must show which camera's colour.
  constexpr float kFireworks = krv::kSectionFireworks + 5.0f, kFinale = krv::kSectionFinale + 5.0f;
  const struct Spot {
    float time;  // seconds of show time
    const char* what;
    int x, y;    // pixels from the top left
    int camera;  // whose colour it must show
  } spots[] = {
      // The fireworks: camera 1 over the whole screen, camera 0 in the
      // bottom left quarter but only inside the city's outline.
      {kFireworks, "the wide view, top left", 200, 150, 1},
      {kFireworks, "the wide view, top right", 600, 150, 1},
      {kFireworks, "the wide view, bottom right", 600, 450, 1},
      {kFireworks, "the inset, inside the outline", 128, 500, 0},
      {kFireworks, "the inset, at the outline's left edge", 2, 597, 0},
      {kFireworks, "the inset's quarter, right of the outline", 330, 500, 1},
      {kFireworks, "the inset's quarter, above the outline", 128, 320, 1},
      // The finale: cameras 0 to 3 in the top left, top right, bottom left
      // and bottom right quarters, up to their edges.
      {kFinale, "top left", 200, 150, 0},
      {kFinale, "top left, inner corner", 395, 295, 0},
      {kFinale, "top right", 600, 150, 1},
      {kFinale, "top right, inner corner", 405, 295, 1},
      {kFinale, "bottom left", 200, 450, 2},
      {kFinale, "bottom left, inner corner", 395, 305, 2},
      {kFinale, "bottom right", 600, 450, 3},
      {kFinale, "bottom right, inner corner", 405, 305, 3},
  };
  float drawn = -1.0f;
  for (const Spot& spot : spots) {
    if (spot.time != drawn) drawAt(drawn = spot.time);
    const Rgba got = brushtest::pixelAt(spot.x, 599 - spot.y);
    EXPECT_TRUE(brushtest::near(got, kCameraColours[spot.camera], 2))
        << "at " << spot.time << " s, " << spot.what << " (" << spot.x << ", " << spot.y << "): " << int(got.r)
        << " " << int(got.g) << " " << int(got.b) << ", not camera " << spot.camera;
  }
}

}  // namespace
