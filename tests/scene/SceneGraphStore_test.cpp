// Scenes in the object stream: a round trip through memory and through a
// compressed file keeps the tree, the transforms, the cameras and the
// lights; records that lie about links, indices or classes are refused
// without leaking what was read; every cut of a valid record is refused.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "persistence/persistent_file.h"
#include "persistence/persistent_memory.h"
#include "render/MeshPrimitive.h"
#include "scene/Mat_LW.h"
#include "scene/NodeVisitor.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/Surface.h"
#include "scene/TransformNode.h"
#include "tests/scene/SceneGraphTestSupport.h"

namespace {

// The stored classes' factories, registered as the show's entry does once
// its device exists.
[[maybe_unused]] const bool kStoredClassesRegistered = (registerPersistentClasses(), true);

using Bytes = std::vector<uint8_t>;

Bytes recordBytes(const persistent& object) {
  persistent_memory store;
  writeRecord(object, store);
  EXPECT_FALSE(store.writeFailed());
  return store.bytes();
}

// The scene record in `bytes`, which must end with it unless `partly`.
std::unique_ptr<Scene> readScene(const Bytes& bytes, bool partly = false) {
  persistent_memory store(bytes);
  std::unique_ptr<Scene> scene(readRecordAs<Scene>(store));
  if (!partly) {
    EXPECT_EQ(store.remaining(), 0u);
  }
  return scene;
}

// The exception a read of `bytes` raises, or 0 when it reads.
int readFailure(const Bytes& bytes) {
  try {
    readScene(bytes);
  } catch (persistent::exception e) {
    return e;
  }
  return 0;
}

// A scene with two materials, a mesh and an empty primitive slot, and a
// tree of every stored node kind:
//   root (transform, animated, pivot, tag 7)
//     second transform (quaternion)   -> camera B
//     bone
//     light (flare, spot, distant: none of which is stored)
//     camera A
//     shape (mesh, no fog, offset matrix)
std::unique_ptr<Scene> makeScene() {
  auto scene = std::make_unique<Scene>();
  Scene* s = scene.get();
  auto plain = std::make_unique<Surface>("plain", s);
  plain->setColour({0.25f, 0.5f, 0.75f, 1.0f});
  s->addMaterial(std::move(plain));
  auto lw = std::make_unique<Mat_LW>("lw", s);
  lw->transparency = 0.25f;
  s->addMaterial(std::move(lw));
  s->addPrimitive(graph_test::cubeMesh({0, 0, 0}, 1.0f, "lw"));
  s->addPrimitive(nullptr);
  s->colourA = {0.1f, 0.2f, 0.3f, 1.0f};
  s->colourB = {0.4f, 0.5f, 0.6f, 1.0f};
  s->fogEnabled = 1;
  s->fogStart = 12.5f;
  s->fogEnd = 80.0f;
  s->fogColour = {0.7f, 0.8f, 0.9f, 1.0f};

  auto* root = new TransformNode(s);
  root->tag = 7;
  root->setPivot({1, 2, 3});
  root->setPositionHandler(graph_test::linearMove({0, 0, 0}, {10, -4, 2}));
  root->setScaleHandler(std::make_unique<ConstantKeyframeHandler>(Vector3(2, 2, 2)));
  root->setRotationControler(std::make_unique<EulerAnglesRotationControler>(graph_test::linearMove({0, 0, 0}, {90, 45, 30})));
  s->setRoot(root);

  auto* shape = new ShapeNode(s, 0);
  shape->renderFlags = RenderableNode::kRenderNoFog;
  shape->offsetMatrix.translation(0, 1, 0);
  shape->attachTo(root);
  (new CameraNode(Camera({0, 0, -5}, {0, 0, 0}, {0, 1, 0}, 0.5f, 300.0f, 0.4f, 0.3f), s))->attachTo(root);
  LightParams params;
  params.colour = {1.0f, 0.5f, 0.25f, 1.0f};
  params.constantAttenuation = 0.0f;
  params.linearAttenuation = 0.0f;
  params.quadraticAttenuation = 0.01f;
  params.spotCutoff = 30.0f;
  params.hasFlare = 1;
  params.directional = 1;
  params.flag = 3;
  (new LightNode(params, {0, 3, 0}, s))->attachTo(root);
  (new BoneNode(s))->attachTo(root);
  auto* second = new TransformNode(s);
  second->tag = 9;
  second->setRotationControler(std::make_unique<QuaternionRotationControler>(Quaternion(0.5f, 0.5f, 0.5f, 0.5f)));
  second->attachTo(root);
  (new CameraNode(Camera({1, 1, 1}, {1, 1, 2}, {0, 1, 0}, 1.0f, 50.0f, 1.0f, 0.75f), s))->attachTo(second);
  s->prepare();
  return scene;
}

// Every node, depth first (children before younger siblings).
std::vector<const SceneNode*> nodes(const SceneNode* first) {
  std::vector<const SceneNode*> out;
  for (const SceneNode* n = first; n; n = n->nextSibling()) {
    out.push_back(n);
    std::vector<const SceneNode*> below = nodes(n->firstChild());
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

void expectSameCamera(const Camera& a, const Camera& b, const std::string& what) {
  EXPECT_EQ(a.eye(), b.eye()) << what;
  EXPECT_EQ(a.target(), b.target()) << what;
  EXPECT_EQ(a.up(), b.up()) << what;
  EXPECT_EQ(a.nearDist(), b.nearDist()) << what;
  EXPECT_EQ(a.farDist(), b.farDist()) << what;
  EXPECT_EQ(a.halfWidth(), b.halfWidth()) << what;
  EXPECT_EQ(a.halfHeight(), b.halfHeight()) << what;
}

void expectSameScene(const Scene& a, Scene& b) {
  // Resources.
  ASSERT_EQ(a.materials().size(), b.materials().size());
  for (size_t i = 0; i < a.materials().size(); ++i) {
    EXPECT_EQ(a.materials()[i]->name, b.materials()[i]->name);
    EXPECT_EQ(typeid(*a.materials()[i]), typeid(*b.materials()[i]));
    EXPECT_EQ(b.materials()[i]->scene, &b);
  }
  EXPECT_EQ(static_cast<const Mat_LW*>(b.materials()[1])->transparency, 0.25f);
  ASSERT_EQ(b.primitives().size(), 2u);
  auto* mesh = dynamic_cast<MeshPrimitive*>(b.primitive(0));
  ASSERT_NE(mesh, nullptr);
  EXPECT_NE(mesh->mesh(), nullptr);
  // The empty slot comes back as a primitive that draws nothing.
  auto* empty = dynamic_cast<MeshPrimitive*>(b.primitive(1));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->mesh(), nullptr);
  EXPECT_TRUE(empty->pieces().empty());
  EXPECT_EQ(a.colourA, b.colourA);
  EXPECT_EQ(a.colourB, b.colourB);
  EXPECT_EQ(a.fogEnabled, b.fogEnabled);
  EXPECT_EQ(a.fogStart, b.fogStart);
  EXPECT_EQ(a.fogEnd, b.fogEnd);
  EXPECT_EQ(a.fogColour, b.fogColour);

  // The tree: same kinds in the same places, links that agree.
  const std::vector<const SceneNode*> na = nodes(a.root()), nb = nodes(b.root());
  ASSERT_EQ(na.size(), nb.size());
  for (size_t i = 0; i < na.size(); ++i) {
    const std::string what = "node " + std::to_string(i);
    EXPECT_EQ(typeid(*na[i]), typeid(*nb[i])) << what;
    EXPECT_EQ(nb[i]->scene(), &b) << what;
    EXPECT_EQ(na[i]->offsetMatrix, nb[i]->offsetMatrix) << what;
    for (const SceneNode* c = nb[i]->firstChild(); c; c = c->nextSibling()) EXPECT_EQ(c->parent(), nb[i]) << what;
    if (auto* t = dynamic_cast<const TransformNode*>(na[i])) {
      auto* u = static_cast<const TransformNode*>(nb[i]);
      EXPECT_EQ(t->tag, u->tag) << what;
      EXPECT_EQ(t->hasPivot, u->hasPivot) << what;
      EXPECT_EQ(t->pivot, u->pivot) << what;
      EXPECT_EQ(typeid(t->rotationControler()), typeid(u->rotationControler())) << what;
    }
    if (auto* sh = dynamic_cast<const ShapeNode*>(na[i])) {
      EXPECT_EQ(sh->primitiveIndex, static_cast<const ShapeNode*>(nb[i])->primitiveIndex) << what;
      EXPECT_EQ(sh->renderFlags, static_cast<const ShapeNode*>(nb[i])->renderFlags) << what;
    }
    if (auto* c = dynamic_cast<const CameraNode*>(na[i]))
      expectSameCamera(c->localCamera(), static_cast<const CameraNode*>(nb[i])->localCamera(), what);
    if (auto* l = dynamic_cast<const LightNode*>(na[i])) {
      auto* m = static_cast<const LightNode*>(nb[i]);
      EXPECT_EQ(l->params.colour, m->params.colour) << what;
      EXPECT_EQ(l->params.constantAttenuation, m->params.constantAttenuation) << what;
      EXPECT_EQ(l->params.linearAttenuation, m->params.linearAttenuation) << what;
      EXPECT_EQ(l->params.quadraticAttenuation, m->params.quadraticAttenuation) << what;
      EXPECT_EQ(l->params.flag, m->params.flag) << what;
      EXPECT_EQ(l->params.worldPosition, m->params.worldPosition) << what;
      EXPECT_EQ(l->localPosition, m->localPosition) << what;
      // Not stored: back with their defaults.
      EXPECT_EQ(m->params.hasFlare, 0) << what;
      EXPECT_EQ(m->params.spotCutoff, 180.0f) << what;
      EXPECT_EQ(m->params.directional, 0) << what;
    }
  }

  // Every camera and light node registered once.
  std::vector<Camera*> cameras;
  std::vector<LightParams*> lights;
  for (const SceneNode* n : nb) {
    if (auto* c = dynamic_cast<const CameraNode*>(n)) cameras.push_back(const_cast<Camera*>(&c->camera()));
    if (auto* l = dynamic_cast<const LightNode*>(n)) lights.push_back(const_cast<LightParams*>(&l->params));
  }
  EXPECT_TRUE(std::is_permutation(cameras.begin(), cameras.end(), b.cameras().begin(), b.cameras().end()));
  EXPECT_EQ(lights, b.lights());

  // Animated the same at any time.
  for (float time : {0.0f, 0.5f, 1.25f}) {
    const_cast<Scene&>(a).animate(time);
    b.animate(time);
    for (size_t i = 0; i < na.size(); ++i) {
      EXPECT_EQ(na[i]->worldMatrix, nb[i]->worldMatrix) << "node " << i << " at " << time;
      EXPECT_EQ(na[i]->isStatic, nb[i]->isStatic) << "node " << i << " at " << time;
    }
    for (size_t i = 0; i < na.size(); ++i) {
      if (auto* c = dynamic_cast<const CameraNode*>(na[i]))
        expectSameCamera(c->camera(), static_cast<const CameraNode*>(nb[i])->camera(), "world camera");
    }
    EXPECT_EQ(a.lights()[0]->worldPosition, b.lights()[0]->worldPosition);
  }
}

TEST(SceneStore, RoundTripThroughMemory) {
  std::unique_ptr<Scene> scene = makeScene();
  const Bytes bytes = recordBytes(*scene);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "class Scene");
  std::unique_ptr<Scene> back = readScene(bytes);
  back->prepare();
  expectSameScene(*scene, *back);
  // What comes back writes the same bytes, but for the material index lists
  // that each preparation extends.
  EXPECT_EQ(recordBytes(*readScene(bytes)), bytes);
}

TEST(SceneStore, RoundTripThroughACompressedFile) {
  std::unique_ptr<Scene> scene = makeScene();
  const std::string path = std::string(KRV_BINARY_DIR) + "/scene_graph_store_" + std::to_string(::getpid()) + ".krv";
  ASSERT_TRUE(writeRecordFile(path, *scene));
  std::unique_ptr<persistent> read = readRecordFile(path);
  std::remove(path.c_str());
  auto* back = dynamic_cast<Scene*>(read.get());
  ASSERT_NE(back, nullptr);
  back->prepare();
  expectSameScene(*scene, *back);
}

TEST(SceneStore, CamerasTakeTheOrderOfTheFile) {
  // A camera registers when its record ends, after its children and its
  // younger siblings: camera B, under the last attached transform, ends
  // before camera A. The indices the show uses are those of the file, and
  // they stay the same through further round trips.
  std::unique_ptr<Scene> scene = makeScene();
  ASSERT_EQ(scene->cameras().size(), 2u);
  const Camera& a = *scene->cameras()[0];
  const Camera& b = *scene->cameras()[1];
  std::unique_ptr<Scene> back = readScene(recordBytes(*scene));
  back->animate(0);  // as the original was at its preparation
  ASSERT_EQ(back->cameras().size(), 2u);
  expectSameCamera(b, *back->cameras()[0], "first camera read");
  expectSameCamera(a, *back->cameras()[1], "second camera read");
  std::unique_ptr<Scene> again = readScene(recordBytes(*back));
  again->animate(0);
  for (size_t i = 0; i < 2; ++i)
    expectSameCamera(*back->cameras()[i], *again->cameras()[i], "camera " + std::to_string(i));
}

TEST(SceneStore, EveryCutOfAValidRecordIsRefused) {
  const Bytes bytes = recordBytes(*makeScene());
  for (size_t n = 0; n < bytes.size(); ++n) {
    const Bytes prefix(bytes.begin(), bytes.begin() + long(n));
    ASSERT_NE(readFailure(prefix), 0) << "prefix of " << n << " bytes";
  }
}

TEST(SceneStore, DamagedBytesAreRefusedOrReadSafely) {
  // Each byte of a valid record changed in turn: the read either refuses
  // the record or gives a scene that animates and walks without fault (the
  // sanitizer build checks the memory use).
  const Bytes bytes = recordBytes(*makeScene());
  struct Walker : krv::NodeVisitor {
    int visits = 0;
    void visit(SceneNode&) override { ++visits; }
    bool descend() override { return true; }
    void leave(SceneNode&) override {}
  };
  int refused = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (uint8_t change : {uint8_t(0x01), uint8_t(0xFF)}) {
      Bytes damaged = bytes;
      damaged[i] ^= change;
      std::unique_ptr<Scene> scene;
      try {
        scene = readScene(damaged, true);
      } catch (persistent::exception) {
        ++refused;
        continue;
      }
      scene->animate(0.5f);
      Walker walker;
      krv::accept(scene->root(), walker);
      scene->setCamera(int32_t(damaged[i]));
      (void)scene->currentCameraObject();
    }
  }
  EXPECT_GT(refused, 0);
}

// --- Records written by hand ------------------------------------------------------

// Object references and records of the scene graph, byte by byte. Indices:
// the scene is object 0 and each record gets the next index as it starts.
class RecordWriter {
 public:
  void null() { out.writeByte(0); }
  void ref(uint32_t index) {
    out.writeByte(2);
    out.writeCount(index);
  }
  void recordTag() { out.writeByte(1); }
  void header(const char* className) {
    out.writeString(className);
    out.writeU16(0);
  }
  // The scene up to its root flag, with `primitives` empty mesh primitives.
  void sceneStart(uint32_t primitives = 0) {
    header("class Scene");
    out.writeCount(0);  // materials
    out.writeCount(0);  // textures
    out.writeCount(primitives);
    for (uint32_t i = 0; i < primitives; ++i) writeRecord(MeshPrimitive(), out);
    out.writeBool(true);
  }
  void sceneEnd() {
    out.writeVector4({});
    out.writeVector4({});
    out.writeByte(0);
    out.writeFloat(0);
    out.writeFloat(0);
    out.writeVector4({});
  }
  void matrix() { out.writeMatrix(Matrix44()); }
  void cameraFields() {
    for (int i = 0; i < 3; ++i) out.writeVector3({0, 0, float(i)});
    for (int i = 0; i < 4; ++i) out.writeFloat(1.0f);
  }

  persistent_memory out;
};

TEST(SceneStore, LinksThatLieAreRefused) {
  // A root bone (object 1) and a child (object 2): `child` writes the child's
  // record; `rootParent` and `sibling` the rest of the root's links.
  struct Case {
    const char* what;
    void (*child)(RecordWriter&);    // writes the child reference (from its tag)
    void (*rest)(RecordWriter&);     // writes the root's next sibling and parent links
    int expected;                    // exception, 0 = reads
  };
  auto goodChild = [](RecordWriter& w) {
    w.recordTag();
    w.header("class BoneNode");
    w.ref(0);
    w.null();
    w.null();
    w.ref(1);
    w.matrix();
  };
  auto noSiblingNoParent = [](RecordWriter& w) {
    w.null();
    w.null();
  };
  const Case cases[] = {
      {"a valid tree", goodChild, noSiblingNoParent, 0},
      {"a child without parent link",
       [](RecordWriter& w) {
         w.recordTag();
         w.header("class BoneNode");
         w.ref(0);
         w.null();
         w.null();
         w.null();
         w.matrix();
       },
       noSiblingNoParent, persistent::corrupt},
      {"a child its own parent",
       [](RecordWriter& w) {
         w.recordTag();
         w.header("class BoneNode");
         w.ref(0);
         w.null();
         w.null();
         w.ref(2);
         w.matrix();
       },
       noSiblingNoParent, persistent::corrupt},
      {"a child owning the root: a cycle",
       [](RecordWriter& w) {
         w.recordTag();
         w.header("class BoneNode");
         w.ref(0);
         w.ref(1);  // first child: an object read before
         w.null();
         w.ref(1);
         w.matrix();
       },
       noSiblingNoParent, persistent::corrupt},
      {"the root its own parent", goodChild,
       [](RecordWriter& w) {
         w.null();
         w.ref(1);
       },
       persistent::corrupt},
      {"the root's parent its own child", goodChild,
       [](RecordWriter& w) {
         w.null();
         w.ref(2);
       },
       persistent::corrupt},
      {"a top-level sibling naming the root as parent", goodChild,
       [](RecordWriter& w) {
         w.recordTag();
         w.header("class BoneNode");
         w.ref(0);
         w.null();
         w.null();
         w.ref(1);
         w.matrix();
         w.null();
       },
       persistent::corrupt},
      {"a scene link to a node", goodChild,
       [](RecordWriter& w) {
         w.recordTag();
         w.header("class BoneNode");
         w.ref(1);  // scene: the root node
         w.null();
         w.null();
         w.null();
         w.matrix();
         w.null();
       },
       persistent::no_such_class},
      {"a camera read, then the tree refused",
       [](RecordWriter& w) {
         w.recordTag();
         w.header("class CameraNode");
         w.ref(0);
         w.null();
         w.null();
         w.ref(1);
         w.matrix();
         w.cameraFields();
       },
       [](RecordWriter& w) {
         w.null();
         w.ref(1);
       },
       persistent::corrupt},
  };
  for (const Case& c : cases) {
    RecordWriter w;
    w.sceneStart();
    w.header("class BoneNode");
    w.ref(0);
    c.child(w);
    c.rest(w);
    w.matrix();
    w.sceneEnd();
    EXPECT_EQ(readFailure(w.out.bytes()), c.expected) << c.what;
  }
}

TEST(SceneStore, PrimitiveIndexMustNameAPrimitive) {
  const struct {
    int32_t index;
    uint32_t primitives;
    int expected;
  } cases[] = {
      {-1, 0, 0},
      {0, 1, 0},
      {0, 0, persistent::corrupt},
      {1, 1, persistent::corrupt},
      {-2, 1, persistent::corrupt},
      {INT32_MAX, 1, persistent::corrupt},
  };
  for (const auto& c : cases) {
    RecordWriter w;
    w.sceneStart(c.primitives);
    w.header("class ShapeNode");
    w.ref(0);
    w.null();
    w.null();
    w.null();
    w.matrix();
    w.out.writeByte(0);  // render flags
    w.out.writeCount(uint32_t(c.index));
    w.sceneEnd();
    EXPECT_EQ(readFailure(w.out.bytes()), c.expected) << c.index << " of " << c.primitives;
  }
}

TEST(SceneStore, TopLevelNodesAndNodesWithoutSceneLink) {
  // Root and one top-level sibling, the sibling holding a camera whose scene
  // link is null: all belong to the scene read, the camera registers once.
  RecordWriter w;
  w.sceneStart();
  w.header("class BoneNode");  // object 1: root
  w.ref(0);
  w.null();
  w.recordTag();
  w.header("class BoneNode");  // object 2: top-level sibling
  w.ref(0);
  w.recordTag();
  w.header("class CameraNode");  // object 3: its child, no scene link
  w.null();
  w.null();
  w.null();
  w.ref(2);
  w.matrix();
  w.cameraFields();
  w.null();
  w.null();
  w.matrix();
  w.null();
  w.matrix();
  w.sceneEnd();
  std::unique_ptr<Scene> scene = readScene(w.out.bytes());
  SceneNode* sibling = scene->root()->nextSibling();
  ASSERT_NE(sibling, nullptr);
  auto* camera = dynamic_cast<CameraNode*>(sibling->firstChild());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->scene(), scene.get());
  EXPECT_EQ(scene->cameras(), (std::vector<Camera*>{&camera->camera()}));

  // The sibling is owned by the root; detaching it takes it out of the
  // scene's chain, so the scene does not destroy it a second time.
  sibling->detach();
  std::unique_ptr<SceneNode> owned(sibling);
  EXPECT_EQ(scene->root()->nextSibling(), nullptr);
}

}  // namespace
