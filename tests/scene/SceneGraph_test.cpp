// The scene graph without drawing: attach and detach, the update walk with
// its matrices, bounds and isStatic, each node kind's transform, traversal
// with filters, the render visitor's culling, cameras and lights of a scene,
// materials by name, and the preparation after loading.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/Camera.h"
#include "scene/NodeVisitor.h"
#include "scene/RenderVisitor.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/SkinNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"
#include "tests/scene/SceneGraphTestSupport.h"

namespace {

using graph_test::TestPrimitive;

constexpr float kTolerance = 1e-5f;

void expectNear(const Vector3& expected, const Vector3& actual, const std::string& what = "") {
  EXPECT_NEAR(expected.x, actual.x, kTolerance) << what;
  EXPECT_NEAR(expected.y, actual.y, kTolerance) << what;
  EXPECT_NEAR(expected.z, actual.z, kTolerance) << what;
}

std::vector<SceneNode*> children(const SceneNode& node) {
  std::vector<SceneNode*> out;
  for (SceneNode* c = node.firstChild(); c; c = c->nextSibling()) out.push_back(c);
  return out;
}

// A camera at (0, 0, -10) looking along +z, 90 degrees wide both ways.
Camera frontCamera() { return Camera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1.0f, 100.0f, 1.0f, 1.0f); }

// --- Links ------------------------------------------------------------------------

TEST(SceneGraphLinks, ChildrenLieInReverseOrderOfAttachment) {
  TransformNode a;
  auto* b = new TransformNode;
  auto* d = new TransformNode;
  ASSERT_TRUE(b->attachTo(&a));
  ASSERT_TRUE(d->attachTo(&a));
  EXPECT_EQ(children(a), (std::vector<SceneNode*>{d, b}));
  EXPECT_EQ(b->parent(), &a);
  EXPECT_EQ(d->parent(), &a);
}

TEST(SceneGraphLinks, AttachRefusesCycles) {
  TransformNode a;
  auto* b = new TransformNode;
  auto* c = new TransformNode;
  ASSERT_TRUE(b->attachTo(&a));
  ASSERT_TRUE(c->attachTo(b));
  EXPECT_FALSE(a.attachTo(&a)) << "itself";
  EXPECT_FALSE(a.attachTo(c)) << "its own grandchild";
  EXPECT_FALSE(b->attachTo(nullptr));
  // Nothing moved.
  EXPECT_EQ(children(a), (std::vector<SceneNode*>{b}));
  EXPECT_EQ(children(*b), (std::vector<SceneNode*>{c}));
  EXPECT_EQ(a.parent(), nullptr);
}

TEST(SceneGraphLinks, AttachingANodeInATreeMovesIt) {
  // a has children d, c, b; moving c under e must leave d -> b in a's list
  // and must not destroy b along with c's former sibling link.
  TransformNode a, e;
  auto* b = new TransformNode;
  auto* c = new TransformNode;
  auto* d = new TransformNode;
  b->attachTo(&a);
  c->attachTo(&a);
  d->attachTo(&a);
  ASSERT_TRUE(c->attachTo(&e));
  EXPECT_EQ(children(a), (std::vector<SceneNode*>{d, b}));
  EXPECT_EQ(children(e), (std::vector<SceneNode*>{c}));
  EXPECT_EQ(c->parent(), &e);
  EXPECT_EQ(c->nextSibling(), nullptr);
}

TEST(SceneGraphLinks, DetachUnlinksFromParentOrScene) {
  struct Case {
    const char* what;
    int detached;                // which of the three children (attached 0, 1, 2)
    std::vector<int> remaining;  // the parent's list afterwards, by attach number
  };
  const Case cases[] = {
      {"first child", 2, {1, 0}},
      {"middle child", 1, {2, 0}},
      {"last child", 0, {2, 1}},
  };
  for (const Case& c : cases) {
    TransformNode parent;
    TransformNode* kids[3];
    for (auto*& kid : kids) {
      kid = new TransformNode;
      kid->attachTo(&parent);
    }
    kids[c.detached]->detach();
    std::unique_ptr<SceneNode> owned(kids[c.detached]);
    std::vector<SceneNode*> expected;
    for (int i : c.remaining) expected.push_back(kids[i]);
    EXPECT_EQ(children(parent), expected) << c.what;
    EXPECT_EQ(owned->parent(), nullptr) << c.what;
    EXPECT_EQ(owned->nextSibling(), nullptr) << c.what;
  }

  // The scene's root moved under another node leaves the scene's chain:
  // the scene must not own it a second time.
  Scene scene;
  auto* root = new TransformNode(&scene);
  scene.setRoot(root);
  TransformNode holder;
  ASSERT_TRUE(root->attachTo(&holder));
  EXPECT_EQ(scene.root(), nullptr);
  EXPECT_EQ(children(holder), (std::vector<SceneNode*>{root}));
}

TEST(SceneGraphLinks, SetRootTakesANodeOutOfItsTree) {
  Scene scene;
  auto* root = new TransformNode(&scene);
  auto* child = new TransformNode(&scene);
  child->attachTo(root);
  scene.setRoot(root);
  // The child becomes the root; the old root goes, the child survives.
  scene.setRoot(child);
  EXPECT_EQ(scene.root(), child);
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(child->nextSibling(), nullptr);
}

// --- Update -------------------------------------------------------------------------

TEST(SceneGraphUpdate, AnimateMovesANodePerItsEnvelopes) {
  Scene scene;
  auto* mover = new TransformNode(&scene);
  mover->setPositionHandler(graph_test::linearMove({0, 0, 0}, {10, 20, 30}));
  scene.setRoot(mover);
  auto* light = new LightNode(LightParams{}, {0, 0, 0}, &scene);
  light->attachTo(mover);

  const struct {
    float time;  // seconds
    Vector3 position;
  } cases[] = {{0.0f, {0, 0, 0}}, {0.5f, {5, 10, 15}}, {1.0f, {10, 20, 30}}, {2.0f, {10, 20, 30}}};
  for (const auto& c : cases) {
    scene.animate(c.time);
    expectNear(c.position, mover->worldMatrix.transformPoint({0, 0, 0}), "transform at " + std::to_string(c.time));
    expectNear(c.position, light->params.worldPosition, "light at " + std::to_string(c.time));
    expectNear(c.position + Vector3(0, 0, 1), light->params.worldTarget, "light target");
  }
}

TEST(SceneGraphUpdate, LocalMatrixWithAndWithoutPivot) {
  TransformNode node;
  node.setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(10, 0, 0)));
  node.setScaleHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(2, 2, 2)));
  node.setRotationControler(std::make_unique<EulerAnglesRotationControler>(
      std::make_unique<ConstantKeyframeHandler>(Vector3(0, 0, 90))));  // about z: x -> y
  Matrix44 m;
  // translate(P) x R x scale(S): (1, 0, 0) -> (2, 0, 0) -> (0, 2, 0) -> (10, 2, 0).
  expectNear({10, 2, 0}, node.localMatrix(m, 0).transformPoint({1, 0, 0}), "no pivot");
  // The pivot maps to P.
  node.setPivot({1, 1, 1});
  expectNear({10, 0, 0}, node.localMatrix(m, 0).transformPoint({1, 1, 1}), "pivot");
  expectNear({10, 2, 0}, node.localMatrix(m, 0).transformPoint({2, 1, 1}), "pivot + x");
}

TEST(SceneGraphUpdate, WorldBoundsCoverTheSubtree) {
  Scene scene;
  const int32_t cube = scene.addPrimitive(std::make_unique<TestPrimitive>(graph_test::cubeTriangles({0, 0, 0}, 1)));
  auto* root = new TransformNode(&scene);
  scene.setRoot(root);
  auto* left = new TransformNode(&scene);
  left->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(-5, 0, 0)));
  auto* right = new TransformNode(&scene);
  right->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(5, 0, 0)));
  right->setScaleHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(1, 3, 1)));
  left->attachTo(root);
  right->attachTo(root);
  auto* leftShape = new ShapeNode(&scene, cube);
  leftShape->attachTo(left);
  auto* rightShape = new ShapeNode(&scene, cube);
  rightShape->attachTo(right);
  auto* empty = new ShapeNode(&scene);  // no geometry: empty bounds
  empty->attachTo(root);

  scene.animate(0);
  expectNear({-6, -1, -1}, leftShape->worldBounds.min, "left shape");
  expectNear({-4, 1, 1}, leftShape->worldBounds.max, "left shape");
  expectNear({4, -3, -1}, rightShape->worldBounds.min, "scaled shape");
  expectNear({6, 3, 1}, rightShape->worldBounds.max, "scaled shape");
  EXPECT_TRUE(root->ownBounds.empty);
  EXPECT_TRUE(empty->worldBounds.empty);
  EXPECT_FALSE(root->worldBounds.empty);
  expectNear({-6, -3, -1}, root->worldBounds.min, "root");
  expectNear({6, 3, 1}, root->worldBounds.max, "root");
}

TEST(SceneGraphUpdate, ShapeBoundsFollowTheOffsetMatrix) {
  // The shape is drawn with its parent's matrix times its offset matrix; its
  // box must say where it is drawn.
  Scene scene;
  const int32_t cube = scene.addPrimitive(std::make_unique<TestPrimitive>(graph_test::cubeTriangles({0, 0, 0}, 1)));
  auto* shape = new ShapeNode(&scene, cube);
  shape->offsetMatrix.translation(0, 100, 0);
  scene.setRoot(shape);
  scene.animate(0);
  expectNear({-1, 99, -1}, shape->worldBounds.min);
  expectNear({1, 101, 1}, shape->worldBounds.max);
  expectNear({0, 100, 0}, shape->renderMatrix.transformPoint({0, 0, 0}));
}

TEST(SceneGraphUpdate, IsStaticOnlyWithoutAnimationBelow) {
  struct Case {
    const char* what;
    bool animatedChild;
    bool cameraChild;
    uint8_t parentStatic;
  };
  const Case cases[] = {
      {"constant transforms", false, false, 1},
      {"an animated child", true, false, 0},
      // A camera node leaves isStatic as it is, 0 from the start.
      {"a camera below", false, true, 0},
  };
  for (const Case& c : cases) {
    Scene scene;
    auto* parent = new TransformNode(&scene);
    // Euler angles over a constant handler are constant.
    parent->setRotationControler(std::make_unique<EulerAnglesRotationControler>(
        std::make_unique<ConstantKeyframeHandler>(Vector3(10, 20, 30))));
    scene.setRoot(parent);
    auto* child = new TransformNode(&scene);
    if (c.animatedChild) child->setPositionHandler(graph_test::linearMove({0, 0, 0}, {1, 0, 0}));
    child->attachTo(parent);
    if (c.cameraChild) (new CameraNode(&scene))->attachTo(child);
    scene.animate(0.25f);
    EXPECT_EQ(parent->isStatic, c.parentStatic) << c.what;
    EXPECT_EQ(child->isStatic, c.animatedChild || c.cameraChild ? 0 : 1) << c.what;
  }
}

TEST(SceneGraphUpdate, CameraNodeFollowsItsParent) {
  Scene scene;
  auto* carrier = new TransformNode(&scene);
  carrier->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(0, 0, -10)));
  // Turned 90 degrees about y: local +z looks along world +x.
  carrier->setRotationControler(std::make_unique<EulerAnglesRotationControler>(
      std::make_unique<ConstantKeyframeHandler>(Vector3(0, 90, 0))));
  scene.setRoot(carrier);
  auto* camera = new CameraNode(&scene);
  camera->attachTo(carrier);
  ASSERT_EQ(scene.cameras(), (std::vector<Camera*>{&camera->camera()}));

  scene.animate(0);
  expectNear({0, 0, -10}, camera->camera().eye(), "eye");
  expectNear({1, 0, -10}, camera->camera().target(), "target");
  expectNear({0, 1, 0}, camera->camera().up(), "up");
  EXPECT_EQ(camera->camera().farDist(), 2500.0f);
  expectNear({0, 0, 0}, camera->localCamera().eye(), "local camera untouched");
}

TEST(SceneGraphUpdate, BonesReportToTheirSkinAfterItsUpdate) {
  Scene scene;
  auto* root = new TransformNode(&scene);
  scene.setRoot(root);
  auto* bones = new TransformNode(&scene);
  bones->attachTo(root);
  auto* skin = new SkinNode(&scene);
  skin->attachTo(root);  // first child: updated before the bones
  auto mesh = graph_test::cubeMesh({0, 0, 0}, 1.0f, "skin");
  skin->setSource(mesh.get());
  auto* bone = new BoneNode(&scene);
  bone->skin = skin;
  bone->attachTo(bones);
  scene.animate(0);
  EXPECT_EQ(skin->updatedBones(), (std::vector<BoneNode*>{bone}));
  scene.animate(1);
  EXPECT_EQ(skin->updatedBones().size(), 1u) << "emptied by the skin's update each frame";
  EXPECT_EQ(root->isStatic, 0) << "a skin is never static";
}

// --- Traversal ----------------------------------------------------------------------

// Records "v name" and "l name" for visit and leave.
class RecordingVisitor : public krv::NodeVisitor {
 public:
  void visit(SceneNode& node) override { log.push_back("v" + name(node)); }
  bool descend() override { return true; }
  void leave(SceneNode& node) override { log.push_back("l" + name(node)); }
  krv::NodeFilter* filter() override { return nodeFilter; }

  static std::string name(const SceneNode& node) { return std::to_string(static_cast<const TransformNode&>(node).tag); }

  krv::NodeFilter* nodeFilter = nullptr;
  std::vector<std::string> log;
};

// Gives one decision to the node with a chosen tag, kVisit to the others.
class OneNodeFilter : public krv::NodeFilter {
 public:
  Decision accept(SceneNode& node) override {
    return static_cast<TransformNode&>(node).tag == tag ? decision : kVisit;
  }
  uint32_t tag = 0;
  Decision decision = kVisit;
};

TEST(SceneGraphTraversal, FilterDecisions) {
  // 1 has children 2 (with child 3) and 4; 5 is 1's younger sibling.
  auto tagged = [](uint32_t tag) {
    auto* n = new TransformNode;
    n->tag = tag;
    return n;
  };
  TransformNode* holder = tagged(0);
  std::unique_ptr<SceneNode> owner(holder);
  TransformNode* n5 = tagged(5);
  TransformNode* n1 = tagged(1);
  n5->attachTo(holder);
  n1->attachTo(holder);
  tagged(4)->attachTo(n1);
  TransformNode* n2 = tagged(2);
  n2->attachTo(n1);
  tagged(3)->attachTo(n2);

  struct Case {
    const char* what;
    uint32_t tag;
    krv::NodeFilter::Decision decision;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"no filter", 99, krv::NodeFilter::kVisit, {"v1", "v2", "v3", "l3", "l2", "v4", "l4", "l1", "v5", "l5"}},
      {"skip node 2 alone", 2, krv::NodeFilter::kSkipNode, {"v1", "v3", "l3", "v4", "l4", "l1", "v5", "l5"}},
      {"skip subtree of 2", 2, krv::NodeFilter::kSkipSubtree, {"v1", "v4", "l4", "l1", "v5", "l5"}},
      {"skip subtree of 1", 1, krv::NodeFilter::kSkipSubtree, {"v5", "l5"}},
      {"skip node 1 alone", 1, krv::NodeFilter::kSkipNode, {"v2", "v3", "l3", "l2", "v4", "l4", "v5", "l5"}},
  };
  for (const Case& c : cases) {
    OneNodeFilter filter;
    filter.tag = c.tag;
    filter.decision = c.decision;
    RecordingVisitor visitor;
    if (c.tag != 99) visitor.nodeFilter = &filter;
    krv::accept(holder->firstChild(), visitor);
    EXPECT_EQ(visitor.log, c.log) << c.what;
  }
}

TEST(SceneGraphTraversal, VisitorThatDoesNotDescend) {
  TransformNode root;
  root.tag = 1;
  auto* child = new TransformNode;
  child->tag = 2;
  child->attachTo(&root);
  struct Shallow : RecordingVisitor {
    bool descend() override { return false; }
  } visitor;
  krv::accept(&root, visitor);
  EXPECT_EQ(visitor.log, (std::vector<std::string>{"v1", "l1"}));
  krv::accept(nullptr, visitor);  // an empty chain
  EXPECT_EQ(visitor.log.size(), 2u);
}

// --- Render visitor ---------------------------------------------------------------

class RenderVisitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cube = scene.addPrimitive(std::make_unique<TestPrimitive>(graph_test::cubeTriangles({0, 0, 0}, 1)));
    root = new TransformNode(&scene);
    scene.setRoot(root);
  }

  // A transform at `position` with a cube shape below it.
  ShapeNode* cubeAt(const Vector3& position, SceneNode* parent) {
    auto* place = new TransformNode(&scene);
    place->setPositionHandler(std::make_unique<ConstantKeyframeHandler>(position));
    place->attachTo(parent);
    auto* shape = new ShapeNode(&scene, cube);
    shape->attachTo(place);
    return shape;
  }

  TestPrimitive& primitive() { return static_cast<TestPrimitive&>(*scene.primitive(cube)); }

  Scene scene;
  int32_t cube = -1;
  TransformNode* root = nullptr;
  Camera camera = frontCamera();
};

TEST_F(RenderVisitorTest, VisibleShapesQueueTheirPrimitive) {
  ShapeNode* shape = cubeAt({0, 0, 0}, root);
  shape->renderFlags = RenderableNode::kRenderNoFog;
  scene.animate(0);
  RenderVisitor visitor(camera, &scene, 0);
  krv::accept(scene.root(), visitor);
  EXPECT_EQ(primitive().renderCalls, 1);
  EXPECT_EQ(primitive().lastFlags, 8);
  EXPECT_EQ(primitive().lastMatrix, shape->renderMatrix);
}

TEST_F(RenderVisitorTest, CulledSubtreeIsNotDescended) {
  // Behind the camera: the transform's world box is wholly outside, so the
  // shape below it is never reached.
  cubeAt({0, 0, -50}, root);
  scene.animate(0);
  RenderVisitor visitor(camera, &scene, 0);
  krv::accept(scene.root(), visitor);
  EXPECT_EQ(primitive().renderCalls, 0);

  // A node whose box lies outside stops the walk even when a child would be
  // inside (the box is normally the child's too; set apart here).
  struct Counter : krv::NodeVisitor {
    RenderVisitor& inner;
    int visits = 0;
    explicit Counter(RenderVisitor& v) : inner(v) {}
    void visit(SceneNode& n) override { ++visits; inner.visit(n); }
    bool descend() override { return inner.descend(); }
    void leave(SceneNode& n) override { inner.leave(n); }
  };
  Scene other;
  TransformNode outside(&other);
  auto* inside = new TransformNode(&other);
  inside->attachTo(&outside);
  outside.worldBounds.extend({0, 0, -60});
  outside.worldBounds.extend({1, 1, -59});
  inside->worldBounds.extend({0, 0, 0});
  RenderVisitor culling(camera, &other, 0);
  Counter counter(culling);
  krv::accept(&outside, counter);
  EXPECT_EQ(counter.visits, 1);
}

TEST_F(RenderVisitorTest, EmptyBoundsAreAlwaysDescended) {
  // A parent without bounds of its own, with a visible shape below: the
  // parent's box is reset to empty (as a light or bone gives), yet the walk
  // goes on to the shape.
  ShapeNode* shape = cubeAt({0, 0, 0}, root);
  scene.animate(0);
  root->worldBounds = AABox();
  shape->parent()->worldBounds = AABox();
  RenderVisitor visitor(camera, &scene, 0);
  krv::accept(scene.root(), visitor);
  EXPECT_EQ(primitive().renderCalls, 1);
}

TEST_F(RenderVisitorTest, ShapeOutsideTheViewIsNotQueued) {
  // A shape whose parent box is visible (it holds another, visible shape)
  // but whose own box is not.
  cubeAt({0, 0, 0}, root);
  ShapeNode* away = cubeAt({200, 0, 0}, root);
  scene.animate(0);
  away->worldBounds = AABox();  // reach its render even so
  RenderVisitor visitor(camera, &scene, 0);
  krv::accept(scene.root(), visitor);
  EXPECT_EQ(primitive().renderCalls, 1);
}

// --- Shape nodes and their primitive -----------------------------------------------

TEST(SceneGraphShapes, PrimitiveIndexIsCheckedBeforeUse) {
  Scene scene;
  scene.addPrimitive(std::make_unique<TestPrimitive>(graph_test::cubeTriangles({0, 0, 0}, 1)));
  scene.addPrimitive(nullptr);  // an object that failed to load
  const struct {
    int32_t index;
    bool hasPrimitive;
  } cases[] = {{-1, false}, {0, true}, {1, false}, {2, false}, {-7, false}, {INT32_MAX, false}};
  for (const auto& c : cases) {
    ShapeNode shape(&scene, c.index);
    EXPECT_EQ(shape.primitive() != nullptr, c.hasPrimitive) << c.index;
    shape.update(0, Matrix44());
    EXPECT_EQ(shape.ownBounds.empty, c.hasPrimitive ? 0 : 1) << c.index;
    EXPECT_EQ(shape.isStatic, 1);
    RetainedModeData buckets(&scene, 0);
    shape.render(frontCamera(), buckets);  // must not reach a missing primitive
  }
  ShapeNode sceneless(nullptr, 0);
  EXPECT_EQ(sceneless.primitive(), nullptr);
}

// --- Scene ------------------------------------------------------------------------

TEST(SceneResources, AddPrimitiveReturnsItsIndex) {
  Scene scene;
  EXPECT_EQ(scene.addPrimitive(std::make_unique<TestPrimitive>()), 0);
  EXPECT_EQ(scene.addPrimitive(nullptr), 1);
  EXPECT_EQ(scene.addPrimitive(std::make_unique<TestPrimitive>()), 2);
  EXPECT_EQ(scene.primitives().size(), 3u);
  EXPECT_EQ(scene.primitive(1), nullptr);
  EXPECT_EQ(scene.primitive(3), nullptr);
}

TEST(SceneResources, MaterialNamesMustDifferByteForByte) {
  Scene scene;
  ASSERT_TRUE(scene.addMaterial(std::make_unique<Surface>("Chrome", &scene)));
  const struct {
    std::string name;
    bool added;
  } cases[] = {
      {"Chrome", false},
      {"chrome", true},                       // case-sensitive
      {"Chrome ", true},                      // longer
      {"Chrom", true},                        // shorter
      {std::string("Chrome\0x", 8), true},    // same start, more bytes
      {std::string("Chrome\0x", 8), false},   // now there
      {"", true},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scene.addMaterial(std::make_unique<Surface>(c.name, &scene)), c.added) << c.name.size();
  EXPECT_EQ(scene.materials().size(), 6u);
  EXPECT_FALSE(scene.addMaterial(nullptr));
}

TEST(SceneCameras, SetCameraTakesEffectAtTheNextRender) {
  Scene scene;
  CameraNode cams[3] = {CameraNode(&scene), CameraNode(&scene), CameraNode(&scene)};
  ASSERT_EQ(scene.cameras().size(), 3u);
  EXPECT_EQ(scene.currentCamera(), Scene::kNoCamera);
  EXPECT_EQ(scene.currentCameraObject(), nullptr);
  scene.setCamera(2);
  EXPECT_EQ(scene.currentCamera(), Scene::kNoCamera) << "not before the render";
  EXPECT_EQ(scene.pendingCamera(), 2);
  scene.render();  // no root: nothing drawn, but the camera switches
  EXPECT_EQ(scene.currentCamera(), 2);
  EXPECT_EQ(scene.pendingCamera(), Scene::kNoCamera);
  EXPECT_EQ(scene.currentCameraObject(), &cams[2].camera());
  scene.render();
  EXPECT_EQ(scene.currentCamera(), 2) << "no pending camera keeps the current one";

  // An index past the list is no camera.
  scene.setCamera(7);
  scene.render();
  EXPECT_EQ(scene.currentCameraObject(), nullptr);
}

TEST(SceneCameras, NodesRegisterOnceAndUnregisterWhenDestroyed) {
  Scene scene, other;
  auto camera = std::make_unique<CameraNode>(&scene);
  auto light = std::make_unique<LightNode>(&scene);
  auto keep = std::make_unique<CameraNode>(&scene);
  camera->setScene(&scene);  // again: no second entry
  light->setScene(&scene);
  EXPECT_EQ(scene.cameras(), (std::vector<Camera*>{&camera->camera(), &keep->camera()}));
  EXPECT_EQ(scene.lights(), (std::vector<LightParams*>{&light->params}));

  scene.setCamera(1);
  scene.render();
  ASSERT_EQ(scene.currentCameraObject(), &keep->camera());

  // Moving to another scene moves the registration; destroying leaves a
  // hole, so the other cameras keep their indices.
  light->setScene(&other);
  EXPECT_EQ(scene.lights(), (std::vector<LightParams*>{nullptr}));
  EXPECT_EQ(other.lights(), (std::vector<LightParams*>{&light->params}));
  camera.reset();
  EXPECT_EQ(scene.cameras(), (std::vector<Camera*>{nullptr, &keep->camera()}));
  EXPECT_EQ(scene.currentCameraObject(), &keep->camera());
  scene.setCamera(0);
  scene.render();
  EXPECT_EQ(scene.currentCameraObject(), nullptr);
}

TEST(SceneCameras, SceneOwnsItsTreeAndForgetsItsNodes) {
  // Destroying the scene destroys the tree; the lists only pointed into it.
  auto scene = std::make_unique<Scene>();
  auto* root = new TransformNode(scene.get());
  scene->setRoot(root);
  (new CameraNode(scene.get()))->attachTo(root);
  (new LightNode(scene.get()))->attachTo(root);
  scene.reset();  // the sanitizer build checks that nothing leaks or dangles
}

TEST(ScenePrepare, MaterialIndicesFromNamesThenUpdate) {
  Scene scene;
  scene.addMaterial(std::make_unique<Surface>("red", &scene));
  scene.addMaterial(std::make_unique<Surface>("green", &scene));
  auto shape = std::make_unique<TestPrimitive>(graph_test::cubeTriangles({0, 0, 0}, 1));
  shape->materialNames = {"green"};
  shape->addMaterialName("blue");    // unknown: the material count
  shape->addMaterialName("red");
  shape->addMaterialName(std::string("green\0", 6));
  TestPrimitive* prim = shape.get();
  scene.addPrimitive(std::move(shape));
  auto empty = std::make_unique<TestPrimitive>();  // no sub-meshes: nothing appended
  TestPrimitive* bare = empty.get();
  scene.addPrimitive(std::move(empty));
  scene.addPrimitive(nullptr);
  auto* node = new ShapeNode(&scene, 0);
  scene.setRoot(node);

  scene.prepare();
  EXPECT_EQ(prim->materialIndices, (std::vector<int32_t>{1, 2, 0, 2}));
  EXPECT_TRUE(bare->materialIndices.empty());
  EXPECT_EQ(prim->prepareCalls, 1);
  EXPECT_EQ(bare->prepareCalls, 1);
  EXPECT_FALSE(node->worldBounds.empty) << "updated at time 0";

  // A scene stored after its preparation holds the indices already; the
  // preparation after reading makes them anew instead of adding to them.
  prim->materialIndices = {1, 2, 0, 2};
  scene.prepare();
  EXPECT_EQ(prim->materialIndices, (std::vector<int32_t>{1, 2, 0, 2}));
}

}  // namespace
