// LightWave files read by us and by a second reader, assimp's importer.
//
// Scenes: every item's world
// placement and every camera's eye, view direction and up, as our converter
// builds them and as assimp's importer reads the same files, at each time
// where assimp holds a key. assimp turns the scene into its own right-handed
// axes by mirroring z, so its matrices are mirrored back before comparing.
// Files: the fixture scene, the show's five scene sources and a table of
// one-key scenes; plus a camera placed by hand with its direction worked out
// on paper.
//
// Objects of several layers: each layer's points where the file puts them
// (assimp's mesh of that layer, carried by its node's world matrix), the
// layer list as the file gives it.

#include <gtest/gtest.h>

#include "tests/support/CannotRun.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/LwoWriter.h"
#include "content/LwsWriter.h"
#include "content/SceneSource.h"
#include "core/Log.h"
#include "lightwave/LwsConvert.h"
#include "lightwave/ObjectData.h"
#include "lightwave/ObjectReader.h"
#include "render/RobustMesh.h"
#include "render/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/TransformNode.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtureScene =
    std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models/LWS/move_x_oldformat_6.lws";

// Discards the log (the base sink) while it lives.
struct QuietLog {
  QuietLog() : previous(krv::setLogger(std::make_unique<krv::Logger>())) {}
  ~QuietLog() { krv::setLogger(std::move(previous)); }
  std::unique_ptr<krv::Logger> previous;
};

// A fresh folder under the test's temporary folder, removed with its files.
class Folder {
 public:
  Folder() {
    path = fs::path(::testing::TempDir()) / ("lws_assimp_" + std::to_string(getpid()) + "_" + std::to_string(next_++));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
    return path / name;
  }
  fs::path path;

 private:
  static inline int next_ = 0;
};

// An item's placement in LightWave's axes: the columns of its world matrix.
struct Placement {
  int kind = 0;  // 1 object, 2 light, 3 camera
  Vector3 x, y, z, position;
};

float largestDifference(const Placement& a, const Placement& b) {
  float d = 0.0f;
  for (const auto& [u, v] : {std::pair{a.x, b.x}, {a.y, b.y}, {a.z, b.z}, {a.position, b.position}})
    d = std::max({d, std::fabs(u.x - v.x), std::fabs(u.y - v.y), std::fabs(u.z - v.z)});
  return d;
}

// --- assimp's side -------------------------------------------------------------------

aiMatrix4x4 nodeMatrixAt(const aiNode* node, const aiAnimation* animation, double tick, bool& exact) {
  if (!animation) return node->mTransformation;
  for (unsigned c = 0; c < animation->mNumChannels; ++c) {
    const aiNodeAnim* ch = animation->mChannels[c];
    if (ch->mNodeName != node->mName) continue;
    // Only the values at keys are compared: between keys assimp blends
    // linearly where LightWave follows its curves.
    auto at = [&](const auto* keys, unsigned count) {
      if (count == 1) return keys[0].mValue;
      for (unsigned k = 0; k < count; ++k)
        if (std::fabs(keys[k].mTime - tick) < 1e-3) return keys[k].mValue;
      exact = false;
      return keys[0].mValue;
    };
    const aiVector3D position = at(ch->mPositionKeys, ch->mNumPositionKeys);
    const aiQuaternion rotation = at(ch->mRotationKeys, ch->mNumRotationKeys);
    const aiVector3D scale = at(ch->mScalingKeys, ch->mNumScalingKeys);
    return aiMatrix4x4(scale, rotation, position);
  }
  return node->mTransformation;
}

// The item kind from a node name "<name>_(KXXXXXXX)", or 0 for other nodes
// (pivots, the layers of objects, the root).
int itemKind(const aiNode* node) {
  const std::string name = node->mName.C_Str();
  if (name.rfind("Pivot:", 0) == 0 || name.size() < 11 || name.back() != ')') return 0;
  const size_t open = name.rfind("_(");
  if (open == std::string::npos || name.size() - open != 11) return 0;
  return name[open + 2] - '0';
}

void collectAssimp(const aiNode* node, const aiAnimation* animation, double tick, const aiMatrix4x4& parent,
                   bool parentExact, std::vector<Placement>& out, std::vector<bool>& exact) {
  bool here = parentExact;
  const aiMatrix4x4 world = parent * nodeMatrixAt(node, animation, tick, here);
  if (const int kind = itemKind(node)) {
    // Mirrored back: LightWave's matrix is M . world . M with M = diag(1, 1, -1).
    Placement p;
    p.kind = kind;
    p.x = {world.a1, world.b1, -world.c1};
    p.y = {world.a2, world.b2, -world.c2};
    p.z = {-world.a3, -world.b3, world.c3};
    p.position = {world.a4, world.b4, -world.c4};
    out.push_back(p);
    exact.push_back(here);
  }
  for (unsigned i = 0; i < node->mNumChildren; ++i)
    collectAssimp(node->mChildren[i], animation, tick, world, here, out, exact);
}

// --- our side ------------------------------------------------------------------------

int contentKind(const SceneNode* transform) {
  for (const SceneNode* c = transform->firstChild(); c; c = c->nextSibling()) {
    if (dynamic_cast<const LightNode*>(c)) return 2;
    if (dynamic_cast<const CameraNode*>(c)) return 3;
  }
  return 1;
}

// Items in file order under each parent: a node's children lie in reverse
// order of attachment, and the converter attaches in file order.
void collectOurs(const SceneNode* node, std::vector<Placement>& out) {
  std::vector<const SceneNode*> children;
  for (const SceneNode* c = node->firstChild(); c; c = c->nextSibling()) children.insert(children.begin(), c);
  for (const SceneNode* c : children) {
    if (!dynamic_cast<const TransformNode*>(c)) continue;
    const Matrix44& m = c->worldMatrix;
    Placement p;
    p.kind = contentKind(c);
    p.x = {m[0], m[1], m[2]};
    p.y = {m[4], m[5], m[6]};
    p.z = {m[8], m[9], m[10]};
    p.position = {m[12], m[13], m[14]};
    out.push_back(p);
    collectOurs(c, out);
  }
}

// The world cameras of our scene as placements (x unused).
std::vector<Placement> ourCameras(const Scene& scene) {
  std::vector<Placement> out;
  for (const Camera* c : scene.cameras()) {
    Placement p;
    p.kind = 3;
    p.y = c->trueUp();
    p.z = c->forward();
    p.position = c->eye();
    out.push_back(p);
  }
  return out;
}

constexpr float kJustAfter = 1e-4f;  // seconds

struct Comparison {
  float largest = 0.0f;  // over every item, camera and time compared
  int times = 0;
  int items = 0;
};

// Converts `lws` with our converter and reads it with assimp; compares at
// every key time of assimp's animation (or once, without one).
Comparison compareWithAssimp(const fs::path& lws, float tolerance) {
  Comparison result;
  Assimp::Importer importer;
  const aiScene* theirs = importer.ReadFile(lws.string(), 0);
  EXPECT_NE(theirs, nullptr) << lws << ": " << importer.GetErrorString();
  if (!theirs) return result;
  std::unique_ptr<Scene> ours;
  {
    QuietLog quiet;
    try {
      ours = LW::loadScene(lws.string(), LW::kLoadNoTextures, std::vector<std::string>{lws.parent_path().string()});
    } catch (bool) {
    }
  }
  EXPECT_NE(ours, nullptr) << "our converter refused " << lws;
  if (!ours) return result;

  const aiAnimation* animation = theirs->mNumAnimations ? theirs->mAnimations[0] : nullptr;
  std::set<double> ticks{0.0};
  if (animation)
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
      const aiNodeAnim* ch = animation->mChannels[c];
      for (unsigned k = 0; k < ch->mNumPositionKeys; ++k) ticks.insert(ch->mPositionKeys[k].mTime);
      for (unsigned k = 0; k < ch->mNumRotationKeys; ++k) ticks.insert(ch->mRotationKeys[k].mTime);
    }
  const double ticksPerSecond = animation && animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 30.0;

  for (const double tick : ticks) {
    // Our key times are frames at 30 per second; assimp counts the file's frames.
    const float time = float(tick / ticksPerSecond);
    // At a stepped key the value jumps; rounding of the key's time may put
    // `time` a hair before it, so ours is also taken just after the key and
    // the closer of the two counts.
    std::vector<Placement> mine, after, theirItems;
    ours->animate(time + kJustAfter);
    collectOurs(ours->root(), after);
    const std::vector<Placement> camerasAfter = ourCameras(*ours);
    ours->animate(time);
    collectOurs(ours->root(), mine);
    std::vector<bool> exact;
    collectAssimp(theirs->mRootNode, animation, tick, aiMatrix4x4(), true, theirItems, exact);
    EXPECT_EQ(mine.size(), theirItems.size()) << lws << " at " << time << " s";
    if (mine.size() != theirItems.size()) return result;
    std::vector<Placement> theirCameras;
    std::vector<bool> cameraExact;
    for (size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(mine[i].kind, theirItems[i].kind) << lws << ": item " << i;
      if (theirItems[i].kind == 3) {
        theirCameras.push_back(theirItems[i]);
        cameraExact.push_back(exact[i]);
      }
      if (!exact[i]) continue;
      const float d =
          std::min(largestDifference(mine[i], theirItems[i]), largestDifference(after[i], theirItems[i]));
      result.largest = std::max(result.largest, d);
      EXPECT_LE(d, tolerance) << lws << ": item " << i << " at " << time << " s";
      ++result.items;
    }
    // The cameras as the renderer gets them: eye, view direction (+z of
    // the item) and up (+y).
    const std::vector<Placement> cameras = ourCameras(*ours);
    EXPECT_EQ(cameras.size(), theirCameras.size()) << lws;
    for (size_t k = 0; k < std::min(cameras.size(), theirCameras.size()); ++k) {
      if (!cameraExact[k]) continue;
      Placement want = theirCameras[k];
      want.x = cameras[k].x;
      const float scaleZ = std::sqrt(dot(want.z, want.z));
      const float scaleY = std::sqrt(dot(want.y, want.y));
      want.z = want.z * (1.0f / scaleZ);
      want.y = want.y * (1.0f / scaleY);
      const float d = std::min(largestDifference(cameras[k], want), largestDifference(camerasAfter[k], want));
      result.largest = std::max(result.largest, d);
      EXPECT_LE(d, tolerance) << lws << ": camera " << k << " at " << time << " s";
    }
    ++result.times;
  }
  return result;
}

// --- the files -----------------------------------------------------------------------

TEST(LwsAgainstAssimp, FixtureScene) {
  if (!fs::exists(kFixtureScene)) KRV_SKIP_WITHOUT_FIXTURES(kFixtureScene);
  const Comparison c = compareWithAssimp(kFixtureScene, 1e-4f);
  EXPECT_GE(c.times, 3);
  EXPECT_EQ(c.items, 3 * c.times);
  std::printf("fixture scene: %d times, largest difference %.3g\n", c.times, c.largest);
}

// `text` with every "Behaviors" line's Repeat (2) made Constant (1).
std::string withoutRepeat(std::string text) {
  const std::string keyword = "Behaviors ";
  for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1)) {
    const size_t end = text.find('\n', at);
    for (size_t i = at + keyword.size(); i < end; ++i)
      if (text[i] == '2' && (text[i - 1] == ' ') && (i + 1 == end || text[i + 1] == ' ')) text[i] = '1';
  }
  return text;
}

TEST(LwsAgainstAssimp, ShowScenes) {
  for (const std::string& name : content::sceneNames()) {
    Folder folder;
    const content::SceneSource source = content::buildSceneSource(name);
    for (const auto& [file, object] : source.objects) {
      const content::Bytes bytes = content::writeLwo(object);
      folder.write(file, std::string(bytes.begin(), bytes.end()));
    }
    // assimp 5.2 crashes on the Repeat end behaviour: both readers get the
    // scene with Repeat made Constant, which changes nothing within the keys.
    const fs::path lws = folder.write(name + ".lws", withoutRepeat(content::writeLws(source.scene)));
    const Comparison c = compareWithAssimp(lws, 2e-3f);
    EXPECT_GE(c.times, 2) << name;
    std::printf("%s: %d times, %d item placements, largest difference %.3g\n", name.c_str(), c.times, c.items,
                c.largest);
  }
}

// A scene of one null object and one camera, both turned by (heading, pitch,
// bank) in radians, the null at (1, 2, 3) and the camera at (-1, 0.5, 2).
std::string oneKeyScene(float heading, float pitch, float bank) {
  content::LwsScene scene;
  content::LwsObject null;
  null.nullName = "Turned";
  null.motion = content::LwsMotion::still({1, 2, 3}, {heading, pitch, bank});
  scene.objects.push_back(null);
  content::LwsCamera camera;
  camera.motion = content::LwsMotion::still({-1, 0.5f, 2}, {heading, pitch, bank}, false);
  scene.cameras.push_back(camera);
  return content::writeLws(scene);
}

TEST(LwsAgainstAssimp, OneKeyRotations) {
  const float q = 1.5707963f;
  const struct {
    const char* name;
    float heading, pitch, bank;
  } cases[] = {
      {"heading 90", q, 0, 0},
      {"pitch 90", 0, q, 0},
      {"bank 90", 0, 0, q},
      {"all three", 0.6f, -0.4f, 1.1f},
  };
  for (const auto& c : cases) {
    Folder folder;
    const Comparison result = compareWithAssimp(folder.write("one.lws", oneKeyScene(c.heading, c.pitch, c.bank)), 1e-5f);
    EXPECT_EQ(result.items, 2) << c.name;
    std::printf("%s: largest difference %.3g\n", c.name, result.largest);
  }
}

// A scene of one camera at `position` turned by `hpb` (radians), converted
// and animated to time 0.
std::unique_ptr<Scene> oneCamera(const Vector3& position, const Vector3& hpb) {
  content::LwsScene lws;
  content::LwsCamera camera;
  camera.motion = content::LwsMotion::still(position, hpb, false);
  lws.cameras.push_back(camera);
  Folder folder;
  const fs::path path = folder.write("camera.lws", content::writeLws(lws));
  QuietLog quiet;
  std::unique_ptr<Scene> scene = LW::loadScene(path.string(), LW::kLoadNoTextures, folder.path.string());
  scene->animate(0.0f);
  return scene;
}

// What the rotations mean, worked out by hand: heading turns +z towards +x,
// pitch turns +z towards -y, bank turns +x towards +y.
TEST(LwsRotations, CamerasLookWhereLightWaveShows) {
  const struct {
    const char* name;
    Vector3 hpb;
    Vector3 forward, up;
  } cases[] = {
      {"heading 90 looks along +x", {1.5707963f, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"pitch 90 looks down", {0, 1.5707963f, 0}, {0, -1, 0}, {0, 0, 1}},
      {"bank 90 turns up towards -x", {0, 0, 1.5707963f}, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<Scene> scene = oneCamera({0, 0, 0}, c.hpb);
    ASSERT_EQ(scene->cameras().size(), 1u);
    const Camera& cam = *scene->cameras()[0];
    for (const auto& [got, want] : {std::pair{cam.forward(), c.forward}, {cam.trueUp(), c.up}}) {
      EXPECT_NEAR(got.x, want.x, 1e-5f) << c.name;
      EXPECT_NEAR(got.y, want.y, 1e-5f) << c.name;
      EXPECT_NEAR(got.z, want.z, 1e-5f) << c.name;
    }
  }
}

// A camera above and to one side of its subject, turned by heading and pitch
// alone, as a LightWave user places one: its subject lands in the middle of
// the picture.
TEST(LwsRotations, CameraAboveAndBesideFramesItsSubject) {
  const std::unique_ptr<Scene> scene = oneCamera({-9.57f, 8.39f, -9.28f}, {0.878f, 0.443f, 0.0f});
  const Camera& cam = *scene->cameras().at(0);
  // (cos p sin h, -sin p, cos p cos h)
  EXPECT_NEAR(cam.forward().x, 0.6951f, 1e-3f);
  EXPECT_NEAR(cam.forward().y, -0.4286f, 1e-3f);
  EXPECT_NEAR(cam.forward().z, 0.5771f, 1e-3f);
  // The origin, where the subject stands, is within ten degrees of the
  // view's centre.
  const Vector3 toSubject = (Vector3{0, 0, 0} - cam.eye()) * (1.0f / std::sqrt(dot(cam.eye(), cam.eye())));
  EXPECT_GT(dot(toSubject, cam.forward()), std::cos(10.0f * 0.017453292f));
}

// --- objects of several layers ------------------------------------------------------

struct Box {
  Vector3 low{1e30f, 1e30f, 1e30f};
  Vector3 high{-1e30f, -1e30f, -1e30f};
  void add(const Vector3& p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  bool empty() const { return low.x > high.x; }
};

float boxDifference(const Box& a, const Box& b) {
  return std::max({std::fabs(a.low.x - b.low.x), std::fabs(a.low.y - b.low.y), std::fabs(a.low.z - b.low.z),
                   std::fabs(a.high.x - b.high.x), std::fabs(a.high.y - b.high.y), std::fabs(a.high.z - b.high.z)});
}

// assimp's meshes by the name of the node that holds them, in world space
// and LightWave's axes (z mirrored back).
void assimpBoxes(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent,
                 std::vector<std::pair<std::string, Box>>& out) {
  const aiMatrix4x4 world = parent * node->mTransformation;
  if (node->mNumMeshes > 0) {
    Box box;
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
      const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
      for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        const aiVector3D p = world * mesh->mVertices[v];
        box.add({p.x, p.y, -p.z});
      }
    }
    out.emplace_back(node->mName.C_Str(), box);
  }
  for (unsigned i = 0; i < node->mNumChildren; ++i) assimpBoxes(scene, node->mChildren[i], world, out);
}

// Reads `path` with our reader and with assimp; each visible layer's points
// must span the box of assimp's mesh of that layer. Returns our object.
LW::ObjectData compareLayers(const std::string& path, float& largest) {
  LW::ImportContext context;
  LW::ObjectData object;
  {
    QuietLog quiet;
    EXPECT_EQ(LW::readObject(path, context, object), LW::FormType::kLWO2) << path;
  }
  Assimp::Importer importer;
  const aiScene* theirs = importer.ReadFile(path, 0);
  EXPECT_NE(theirs, nullptr) << path << ": " << importer.GetErrorString();
  if (!theirs) return object;
  std::vector<std::pair<std::string, Box>> boxes;
  assimpBoxes(theirs, theirs->mRootNode, aiMatrix4x4(), boxes);
  size_t first = 0;
  for (const LW::Layer& layer : object.layers) {
    Box ours;
    for (size_t i = first; i < first + layer.points; ++i) ours.add(object.points[i]);
    first += layer.points;
    if (layer.hidden) continue;
    // assimp names an unnamed layer after its number. It also reads hidden
    // layers, which we skip.
    const std::string name = layer.name.empty() ? "Layer_" + std::to_string(layer.number) : layer.name;
    const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == name; });
    std::string names;
    for (const auto& b : boxes) names += " '" + b.first + "'";
    EXPECT_NE(it, boxes.end()) << path << ": assimp has no mesh for layer '" << layer.name << "'; it has" << names;
    if (it == boxes.end()) continue;
    const float d = boxDifference(ours, it->second);
    largest = std::max(largest, d);
    EXPECT_LE(d, 1e-5f) << path << ": layer '" << layer.name << "'";
  }
  EXPECT_EQ(first, object.points.size());
  return object;
}

TEST(LwoAgainstAssimp, LayersOfTheFixtures) {
  const std::string folder = std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models/LWO/LWO2/";
  if (!fs::exists(folder + "hierarchy.lwo")) KRV_SKIP_WITHOUT_FIXTURES(folder + "hierarchy.lwo");
  // Counted from the files' LAYR, PNTS and POLS chunks: the root layer
  // comes second, and its pivot differs between the two files.
  const struct {
    int number;
    const char* name;
    int parent;
    uint32_t points, polygons;
  } want[] = {{3, "ChildOfRoot0", 4, 8, 6}, {4, "RootOfHierarchy", -1, 266, 288},
              {2, "GrandChildOfRoot0", 3, 8, 6}, {1, "ChildOfRoot1", 4, 8, 6}};
  for (const char* name : {"hierarchy.lwo", "hierarchy_smoothed.lwo"}) {
    float largest = 0.0f;
    const LW::ObjectData object = compareLayers(folder + name, largest);
    ASSERT_EQ(object.layers.size(), 4u) << name;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(object.layers[i].number, want[i].number) << name << " " << i;
      EXPECT_EQ(object.layers[i].name, want[i].name) << name << " " << i;
      EXPECT_EQ(object.layers[i].parent, want[i].parent) << name << " " << i;
      EXPECT_EQ(object.layers[i].points, want[i].points) << name << " " << i;
      EXPECT_EQ(object.layers[i].polygons, want[i].polygons) << name << " " << i;
      EXPECT_FALSE(object.layers[i].hidden);
    }
    EXPECT_EQ(object.points.size(), 290u);
    // 48 triangles and 258 quadrangles.
    EXPECT_EQ(object.triangles.size(), 48u + 2u * 258u) << name;
    std::printf("%s: largest difference of a layer's box %.3g\n", name, largest);
  }
}

// A box between two corners as six quadrangles, facing out.
void addBox(std::vector<Vector3>& points, std::vector<content::LwoPolygon>& polygons, const Vector3& lo,
            const Vector3& hi) {
  const uint32_t b = uint32_t(points.size());
  for (int i = 0; i < 8; ++i) points.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) polygons.push_back({{b + f[0], b + f[1], b + f[2], b + f[3]}, 0});
}

TEST(LwoAgainstAssimp, LayersFromOurWriter) {
  // Layer 0 a body, 1 an arm turning about the shoulder (child of 0),
  // 2 a hand turning about the wrist (child of 1), 3 a hidden box.
  content::LwoObject object;
  object.surfaces.push_back(content::LwoSurface{});
  object.surfaces[0].name = "Grey";
  addBox(object.points, object.polygons, {-1, -1, -1}, {1, 1, 1});
  content::LwoLayer arm, hand, spare;
  arm.name = "Arm";
  arm.pivot = {1, 0.5f, 0};
  arm.parent = 0;
  addBox(arm.points, arm.polygons, {1, 0, -0.25f}, {3, 1, 0.25f});
  hand.name = "Hand";
  hand.pivot = {3, 0.5f, 0};
  hand.parent = 1;
  addBox(hand.points, hand.polygons, {3, 0.25f, -0.5f}, {3.5f, 0.75f, 0.5f});
  spare.name = "Spare";
  spare.hidden = true;
  addBox(spare.points, spare.polygons, {10, 10, 10}, {11, 11, 11});
  object.moreLayers = {arm, hand, spare};
  Folder folder;
  const content::Bytes bytes = content::writeLwo(object);
  const fs::path path = folder.write("arm.lwo", std::string(bytes.begin(), bytes.end()));

  float largest = 0.0f;
  const LW::ObjectData read = compareLayers(path.string(), largest);
  ASSERT_EQ(read.layers.size(), 4u);
  EXPECT_EQ(read.layers[1].parent, 0);
  EXPECT_EQ(read.layers[2].parent, 1);
  EXPECT_EQ(read.layers[2].pivot, (Vector3{3, 0.5f, 0}));
  EXPECT_TRUE(read.layers[3].hidden);
  EXPECT_EQ(read.points.size(), 24u) << "three visible boxes";
  EXPECT_EQ(read.triangles.size(), 36u);
  // The whole mesh spans the visible boxes: no pivot moved a layer, the
  // hidden one is absent.
  QuietLog quiet;
  const std::unique_ptr<krv::RobustMesh> mesh = LW::loadRobustMesh(path.string());
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->triangleCount(), 36u);
  std::printf("layers from our writer: largest difference of a layer's box %.3g\n", largest);
}

}  // namespace
