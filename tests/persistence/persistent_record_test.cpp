// Complete records, object references, the class factory and what reading
// does with streams that are cut short or damaged.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "persistence/persistent_memory.h"
#include "tests/persistence/PersistentTestClasses.h"

using namespace persist_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs `write` against a fresh in-memory store and returns what it produced, so expected streams
// can be built with the same primitives the writer uses.
Bytes stream(const std::function<void(persistent_store&)>& write) {
  persistent_memory store;
  write(store);
  return store.bytes();
}

// Copies bytes verbatim, past the typed writers, so tests can place reference tags and indices by
// hand.
void raw(persistent_store& s, const Bytes& b) { s.writeBytes(b.data(), b.size()); }

// Reads a root record of class T; the exception value, or 0 on success.
template <class T>
int readFailure(const Bytes& bytes) {
  // Reads from a copy of `bytes` and deletes the result at once; only the thrown exception value
  // matters, so 0 means a complete read that left no objects behind.
  persistent_memory store(bytes);
  try {
    delete readRecordAs<T>(store);
  } catch (persistent::exception e) {
    return e;
  }
  return 0;
}

// Compares a scene with the copy read back, field by field; pointers are checked against `b`'s own
// objects, since none of `a`'s can appear in it.
void expectSameScene(const TestScene& a, const TestScene& b) {
  EXPECT_EQ(a.colourA, b.colourA);
  EXPECT_EQ(a.fogStart, b.fogStart);
  ASSERT_EQ(a.leaves.size(), b.leaves.size());
  for (size_t i = 0; i < a.leaves.size(); ++i) {
    EXPECT_EQ(a.leaves[i]->name, b.leaves[i]->name);
    EXPECT_EQ(a.leaves[i]->colour, b.leaves[i]->colour);
    EXPECT_EQ(a.leaves[i]->factor, b.leaves[i]->factor);
    EXPECT_EQ(a.leaves[i]->count, b.leaves[i]->count);
    EXPECT_EQ(a.leaves[i]->flag, b.leaves[i]->flag);
    // Each leaf's back-link must point at the copy read, not at the scene that was written.
    EXPECT_EQ(&b, b.leaves[i]->scene);
  }
  ASSERT_EQ(a.meshes.size(), b.meshes.size());
  for (size_t m = 0; m < a.meshes.size(); ++m) {
    const TestMesh& x = *a.meshes[m];
    const TestMesh& y = *b.meshes[m];
    EXPECT_EQ(x.bounds.min, y.bounds.min);
    EXPECT_EQ(x.bounds.max, y.bounds.max);
    ASSERT_EQ(x.positions.size(), y.positions.size());
    for (size_t i = 0; i < x.positions.size(); ++i) {
      // 16-bit quantisation per column.
      EXPECT_NEAR(x.positions[i].x, y.positions[i].x, 1e-4f);
      EXPECT_NEAR(x.positions[i].y, y.positions[i].y, 2.0f);
      EXPECT_EQ(x.positions[i].z, y.positions[i].z);
    }
    EXPECT_EQ(x.triangles, y.triangles);
    EXPECT_EQ(x.slots, y.slots);
    ASSERT_EQ(x.normals.size(), y.normals.size());
    for (size_t i = 0; i < x.normals.size(); ++i) EXPECT_EQ(x.normals[i], y.normals[i]);
    EXPECT_EQ(x.shorts, y.shorts);
    EXPECT_EQ(x.blob, y.blob);
    EXPECT_EQ(x.rotation.w, y.rotation.w);
    EXPECT_EQ(x.rotation.z, y.rotation.z);
    EXPECT_EQ(x.uv.v, y.uv.v);
  }
  // The trees, node by node, in the same order.
  std::function<void(const TestNode*, const TestNode*, const TestNode*)> same =
      [&](const TestNode* p, const TestNode* q, const TestNode* qParent) {
        // ASSERT inside the lambda only returns from this call, so a shape mismatch stops that
        // branch while the rest of the tree is still compared.
        ASSERT_EQ(p == nullptr, q == nullptr);
        if (!p) return;
        EXPECT_EQ(p->offset, q->offset);
        EXPECT_EQ(p->primitiveIndex, q->primitiveIndex);
        EXPECT_EQ(p->flags, q->flags);
        // `qParent` is what the reader should have set: the first child gets `q`, while siblings
        // keep the parent they share.
        EXPECT_EQ(qParent, q->parent);
        EXPECT_EQ(p->scene ? &b : nullptr, q->scene);
        // The same mesh of the scene, by position in the scene's list.
        if (p->mesh) {
          // Meshes are matched by position in the lists; a mesh missing from `a.meshes` gives `i
          // == a.meshes.size()`, which the ASSERT below rejects when both lists have the same
          // length.
          const size_t i = size_t(std::find(a.meshes.begin(), a.meshes.end(), p->mesh) - a.meshes.begin());
          ASSERT_LT(i, b.meshes.size());
          EXPECT_EQ(b.meshes[i], q->mesh);
        } else {
          EXPECT_EQ(nullptr, q->mesh);
        }
        same(p->firstChild, q->firstChild, q);
        same(p->nextSibling, q->nextSibling, qParent);
      };
  same(a.root, b.root, nullptr);
}

class PersistentRecords : public ::testing::Test {
 protected:
  // Every test must end with all test objects freed; a nonzero count signals a leak or a double
  // free.
  void TearDown() override { EXPECT_EQ(0, liveObjects) << "objects leaked or freed twice"; }
};

TEST_F(PersistentRecords, SceneRoundTripThroughMemory) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "32-bit indices" : "16-bit indices");
    std::unique_ptr<TestScene> scene(makeTestScene(big));
    const Bytes bytes = recordBytes(*scene);
    persistent_memory store(bytes);
    std::unique_ptr<TestScene> back(readRecordAs<TestScene>(store));
    // The whole record must be consumed, no more and no less.
    EXPECT_EQ(0u, store.remaining());
    expectSameScene(*scene, *back);
    // Scene, two leaves, two meshes, five nodes: each registered once.
    EXPECT_EQ(10u, store.readObjects().size());
    // The root is registered first, at index 0, before anything it contains.
    EXPECT_EQ(back.get(), store.readObjects()[0]);
  }
}

TEST_F(PersistentRecords, ClassNameAndVersionLeadTheRecord) {
  TestLeaf leaf;
  const Bytes bytes = recordBytes(leaf);
  const std::string head = "struct TestLeaf";
  // Needs the name, its NUL and the two version bytes, plus at least one byte beyond.
  ASSERT_GT(bytes.size(), head.size() + 3);
  EXPECT_EQ(head, std::string(bytes.begin(), bytes.begin() + long(head.size())));
  EXPECT_EQ(0, bytes[head.size()]);      // the string's end
  EXPECT_EQ(0, bytes[head.size() + 1]);  // version, 2 bytes
  EXPECT_EQ(0, bytes[head.size() + 2]);
  std::unique_ptr<TestScene> scene(makeTestScene());
  const Bytes sceneBytes = recordBytes(*scene);
  // Read as a C string, the record stops at the name's NUL; the scene's name starts with "class "
  // where the leaf's starts with "struct ".
  EXPECT_EQ("class TestScene", std::string(reinterpret_cast<const char*>(sceneBytes.data())));
}

TEST_F(PersistentRecords, FactoryMatchesExactBytesHeadFirst) {
  const struct {
    const char* name;
    bool known;
  } cases[] = {
      {"class TestNode", true}, {"struct TestLeaf", true},  {"class testnode", false},
      {"class TestNode ", false}, {"TestNode", false},       {"struct TestNode", false},
      {"class TestLeaf", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `create` yields null for any name without an exact match: a different case, a trailing
    // space, a missing or wrong keyword, or the empty name.
    std::unique_ptr<persistent> object(dynamic::create(c.name));
    EXPECT_EQ(c.known, object != nullptr);
  }
  {
    // A later factory sits at the head of the list and wins the lookup.
    dynamic::factory<TestLeaf> shadow("class TestNode");
    EXPECT_EQ(&shadow, dynamic::factoryList()->factory);
    std::unique_ptr<persistent> object(dynamic::create("class TestNode"));
    EXPECT_NE(nullptr, dynamic_cast<TestLeaf*>(object.get()));
  }
  // Its destruction unlinked it.
  std::unique_ptr<persistent> object(dynamic::create("class TestNode"));
  EXPECT_NE(nullptr, dynamic_cast<TestNode*>(object.get()));
}

TEST_F(PersistentRecords, ReferencesWriteAnObjectOnceThenItsIndex) {
  TestLeaf leaf;
  const Bytes bytes = stream([&](persistent_store& s) {
    s.writeObject(nullptr);
    s.writeObject(&leaf);
    s.writeObject(&leaf);
  });
  // Expected stream: 0 for null, 1 followed by the full record on first sight, then 2 with 0x80
  // for the repeat, which refers to the leaf at index 0.
  const Bytes record = recordBytes(leaf);
  Bytes expected = {0, 1};
  expected.insert(expected.end(), record.begin(), record.end());
  expected.insert(expected.end(), {2, 0x80});
  EXPECT_EQ(expected, bytes);

  persistent_memory store(bytes);
  EXPECT_EQ(nullptr, store.readObject());
  std::unique_ptr<persistent> first(store.readObject());
  // The repeat resolves to the object already read rather than a new one, so only `first` owns it.
  EXPECT_EQ(first.get(), store.readObject());
}

TEST_F(PersistentRecords, ParentLinkIsStoredAsTheParentsIndex) {
  // Scene 0, root 1, child 2: the child's parent link is tag 2, index 1.
  TestScene scene;
  scene.root = new TestNode;
  scene.root->scene = &scene;
  scene.root->attach(new TestNode);
  // The child record sits inside the root's first-child link, before the root's remaining fields;
  // the writer must emit exactly this order.
  const Bytes expected = stream([](persistent_store& s) {
    s.writeString("class TestScene");
    s.writeU16(0);
    s.writeCount(0);  // leaves
    s.writeCount(0);  // meshes
    // The same tag 1 that brings in a new object through a reference.
    s.writeByte(1);   // a root follows
    s.writeString("class TestNode");
    s.writeU16(0);
    raw(s, {2, 0x80});  // root: scene
    raw(s, {1});        // root: first child, a new record
    s.writeString("class TestNode");
    s.writeU16(0);
    raw(s, {2, 0x80, 0, 0, 2, 0x81});  // child: scene, no child, no sibling, parent = 1
    s.writeMatrix(Matrix44());
    s.writeCount(uint32_t(-1));
    raw(s, {0, 0});     // child: flags, no mesh
    // Back in the root after the child's record ends: its own sibling and parent links, then the
    // rest of its fields.
    raw(s, {0, 0});     // root: no sibling, no parent
    s.writeMatrix(Matrix44());
    s.writeCount(uint32_t(-1));
    raw(s, {0, 0});
    s.writeVector4({});
    s.writeFloat(0);
  });
  // The writer's output must match the hand-built stream byte for byte, and the reader must accept
  // it.
  EXPECT_EQ(expected, recordBytes(scene));

  persistent_memory store(expected);
  std::unique_ptr<TestScene> back(readRecordAs<TestScene>(store));
  ASSERT_NE(nullptr, back->root);
  ASSERT_NE(nullptr, back->root->firstChild);
  // The child's parent reference resolves to the root, which was registered before the child's
  // record was read.
  EXPECT_EQ(back->root, back->root->firstChild->parent);
  EXPECT_EQ(back.get(), back->root->firstChild->scene);
}

TEST_F(PersistentRecords, SelfReferenceResolvesWhileTheObjectIsRead) {
  auto* node = new TestNode;
  node->parent = node;  // its own parent: a cycle of one
  // Its parent link is written as a reference to its own index, 0.
  const Bytes bytes = recordBytes(*node);
  delete node;
  persistent_memory store(bytes);
  std::unique_ptr<TestNode> back(readRecordAs<TestNode>(store));
  // Resolving works only because the node is registered before its fields are read.
  EXPECT_EQ(back.get(), back->parent);
}

TEST_F(PersistentRecords, EveryTruncatedPrefixRaisesTruncated) {
  std::unique_ptr<TestScene> scene(makeTestScene());
  const Bytes bytes = recordBytes(*scene);
  const int alive = liveObjects;  // the scene written
  // Every length from 0 to one short of the full record must fail as truncated and free whatever
  // was built; `alive` counts only the scene being written.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const Bytes prefix(bytes.begin(), bytes.begin() + long(n));
    ASSERT_EQ(persistent::truncated, readFailure<TestScene>(prefix)) << "prefix of " << n << " bytes";
    ASSERT_EQ(alive, liveObjects) << "objects left after a prefix of " << n << " bytes";
  }
  EXPECT_EQ(0, readFailure<TestScene>(bytes));
}

// A TestNode record whose links are given as raw bytes.
struct NodeRecord {
  // The defaults make a valid node: a back-reference to index 0 (the scene when embedded via
  // sceneBytes), no child, no sibling, no parent, no mesh.
  const char* name = "class TestNode";
  uint16_t version = 0;
  Bytes scene = {2, 0x80};
  Bytes firstChild = {0};
  Bytes nextSibling = {0};
  Bytes parent = {0};
  Bytes mesh = {0};
};

// Field order must match the reader exactly: name, version, four links, matrix, a count, a byte,
// then the mesh link.
void writeNode(persistent_store& s, const NodeRecord& r) {
  s.writeString(r.name);
  s.writeU16(r.version);
  raw(s, r.scene);
  raw(s, r.firstChild);
  raw(s, r.nextSibling);
  raw(s, r.parent);
  s.writeMatrix(Matrix44());
  s.writeCount(0);
  s.writeByte(0);
  raw(s, r.mesh);
}

Bytes nodeBytes(const NodeRecord& r) {
  return stream([&](persistent_store& s) { writeNode(s, r); });
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A scene (index 0) with `leafRecords` as its leaf list and `root` as its
// root record (index 1 when there are no leaves).
Bytes sceneBytes(const Bytes& root, uint32_t leafCount = 0, const Bytes& leafRecords = {}) {
  // The leaf count is written independently of `leafRecords`, so a case can claim more leaves than
  // follow it.
  return stream([&](persistent_store& s) {
    s.writeString("class TestScene");
    s.writeU16(0);
    s.writeCount(leafCount);
    raw(s, leafRecords);
    s.writeCount(0);
    // Tag 1: the root is a new record that follows immediately.
    s.writeByte(1);
    raw(s, root);
    s.writeVector4({});
    s.writeFloat(0);
  });
}

TEST_F(PersistentRecords, DamagedStreamsRaiseTheirException) {
  NodeRecord unknown;
  unknown.name = "class Nope";
  NodeRecord nameless;
  nameless.name = "";
  NodeRecord versionOne;
  versionOne.version = 1;
  NodeRecord sceneLinkToNode;
  sceneLinkToNode.scene = {2, 0x81};  // index 1 is the node itself
  NodeRecord neverRegistered;
  // An index beyond the objects registered when this link is read.
  neverRegistered.scene = {2, 0x89};
  NodeRecord badTag;
  // Tag 7 is none of the tags used here (0 null, 1 new record, 2 reference), so the reader must
  // reject it.
  badTag.firstChild = {7};
  NodeRecord ownsTheScene;
  // First-child and sibling links own their target and must bring a new record; a back-reference
  // there is refused, whether it points at the scene or at the node itself.
  ownsTheScene.firstChild = {2, 0x80};
  NodeRecord ownsItself;
  ownsItself.nextSibling = {2, 0x81};
  NodeRecord parentIsNew;
  // The reverse case: a parent link is non-owning, so a new record there is refused.
  parentIsNew.parent = concat({1}, nodeBytes({}));
  NodeRecord meshIsALeaf;
  meshIsALeaf.mesh = {2, 0x81};  // index 1 is the leaf below
  // A child with a complete grandchild, then a bad sibling tag: everything
  // read below the root must be freed.
  NodeRecord grandChild;
  NodeRecord childWithBadSibling;
  // The grandchild is read and registered completely before the bad sibling tag fails; its
  // parent's failure must still free it.
  childWithBadSibling.firstChild = concat({1}, nodeBytes(grandChild));
  childWithBadSibling.nextSibling = {3};
  NodeRecord rootOfBadChild;
  rootOfBadChild.firstChild = concat({1}, nodeBytes(childWithBadSibling));
  NodeRecord childOfWrongClass;
  // A well-formed leaf record placed where a node is owned.
  childOfWrongClass.firstChild = concat({1}, recordBytes(TestLeaf()));

  // A minimal leaf whose last link refers back to the scene at index 0; placed in the leaf list it
  // takes index 1, which moves the root node to index 2.
  const Bytes leafRecord = stream([&](persistent_store& s) {
    s.writeString("struct TestLeaf");
    s.writeU16(0);
    s.writeString("n");
    s.writeVector4({});
    s.writeFloat(1);
    s.writeCount(0);
    s.writeBool(false);
    raw(s, {2, 0x80});
  });
  NodeRecord fine;
  // Also the source for the case that drops the last byte.
  const Bytes valid = sceneBytes(nodeBytes(fine));

  const struct {
    const char* what;
    Bytes bytes;
    int error;
  } cases[] = {
      {"a valid scene", sceneBytes(nodeBytes(fine)), 0},
      {"a valid scene with a leaf", sceneBytes(nodeBytes(fine), 1, leafRecord), 0},
      {"unknown class", sceneBytes(nodeBytes(unknown)), persistent::no_such_class},
      {"empty class name", sceneBytes(nodeBytes(nameless)), persistent::no_class_name},
      {"version 1", sceneBytes(nodeBytes(versionOne)), persistent::bad_version},
      {"stream ends inside the version", Bytes{'c', 'l', 'a', 's', 's', ' ', 'T', 'e', 's', 't', 'N', 'o', 'd', 'e', 0, 0},
       persistent::truncated},
      {"root of the wrong class", sceneBytes(leafRecord), persistent::no_such_class},
      {"root record is not the class asked for", nodeBytes(fine), persistent::no_such_class},
      {"leaf list holding a node", sceneBytes(nodeBytes(fine), 1, nodeBytes(fine)), persistent::no_such_class},
      {"link to an object of the wrong class", sceneBytes(nodeBytes(sceneLinkToNode)), persistent::no_such_class},
      {"link to a leaf where a mesh belongs", sceneBytes(nodeBytes(meshIsALeaf), 1, leafRecord),
       persistent::no_such_class},
      {"owned child of the wrong class", sceneBytes(nodeBytes(childOfWrongClass)), persistent::no_such_class},
      {"reference never registered", sceneBytes(nodeBytes(neverRegistered)), persistent::corrupt},
      {"reference tag 7", sceneBytes(nodeBytes(badTag)), persistent::corrupt},
      {"owning link to the scene", sceneBytes(nodeBytes(ownsTheScene)), persistent::corrupt},
      {"owning link to itself", sceneBytes(nodeBytes(ownsItself)), persistent::corrupt},
      {"parent link bringing a new node", sceneBytes(nodeBytes(parentIsNew)), persistent::corrupt},
      {"failure below complete children", sceneBytes(nodeBytes(rootOfBadChild)), persistent::corrupt},
      {"huge leaf count", sceneBytes(nodeBytes(fine), 0xFFFFFFFFu), persistent::truncated},
      {"bytes missing at the end", Bytes(valid.begin(), valid.end() - 1), persistent::truncated},
  };
  // Valid or not, no case may leave objects alive: readFailure deletes successes, and failures
  // must free partial objects themselves.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.error, readFailure<TestScene>(c.bytes));
    EXPECT_EQ(0, liveObjects);
  }
}

TEST_F(PersistentRecords, NestingDeeperThanTheLimitIsRefused) {
  // A root with a chain of 300 siblings below it: every sibling one level deeper.
  auto* root = new TestNode;
  for (int i = 0; i < 300; ++i) root->attach(new TestNode);
  const Bytes bytes = recordBytes(*root);
  delete root;
  // The same stream read under a limit it exceeds and one it fits.
  for (int limit : {50, 302}) {
    SCOPED_TRACE(limit);
    persistent_memory store(bytes);
    // Set before reading; it bounds how deeply records may nest while being read.
    store.maxDepth = limit;
    try {
      delete readRecordAs<TestNode>(store);
      // Only the larger limit may get this far.
      EXPECT_EQ(302, limit);
    } catch (persistent::exception e) {
      EXPECT_EQ(persistent::corrupt, e);
      EXPECT_EQ(50, limit);
    }
    // The depth counter must unwind to 0 after an exception as well as after success.
    EXPECT_EQ(0, store.depth);
    EXPECT_EQ(0, liveObjects);
  }
}

TEST_F(PersistentRecords, NestingUpToTheDefaultLimitFitsTheStack) {
  // The deepest stream the default limit lets through, read on a thread
  // with a loader-sized stack... here the test's own.
  auto* root = new TestNode;
  // A default-constructed store supplies the default limit.
  const int limit = persistent_memory().maxDepth;
  // With `limit - 2` children under one root, the nesting reaches the deepest level this limit
  // admits.
  for (int i = 0; i < limit - 2; ++i) root->attach(new TestNode);
  const Bytes bytes = recordBytes(*root);
  delete root;
  persistent_memory store(bytes);
  std::unique_ptr<TestNode> back(readRecordAs<TestNode>(store));
  EXPECT_NE(nullptr, back->firstChild);
}

TEST_F(PersistentRecords, WriterRefusesWhatCannotBeReadBack) {
  {
    persistent_memory store;
    TestUnregistered stray;
    // Writing a class without a factory throws and also marks the store as failed.
    EXPECT_THROW(writeRecord(stray, store), persistent::exception);
    EXPECT_TRUE(store.writeFailed());
  }
  {
    // A link to a node that has not been written: the reader could not resolve it.
    persistent_memory store;
    TestNode elsewhere;
    auto* node = new TestNode;
    node->parent = &elsewhere;
    // No exception here; the unresolvable link is reported only through `writeFailed`.
    writeRecord(*node, store);
    EXPECT_TRUE(store.writeFailed());
    delete node;
  }
  {
    // One object owned twice.
    persistent_memory store;
    TestNode node;
    writeOwned(store, &node);
    EXPECT_FALSE(store.writeFailed());
    // The first owned write is fine; owning the same object a second time must fail.
    writeOwned(store, &node);
    EXPECT_TRUE(store.writeFailed());
  }
}

}  // namespace
