/*
 * Gives the persistence test classes their record layouts and builds a sample scene from them.
 * Each serialize runs one sequence of transfers for both directions, chosen by `writing`, so the
 * field order is the stream layout and must stay the same in both branches. Owned pointers go
 * through transferOwned and mere references through transferLink, while TestScene stores its lists
 * as counted complete records. makeTestScene fills the fields with values at the edges of the
 * encodings, and recordBytes returns the bytes of one written record.
 */
#include "tests/persistence/PersistentTestClasses.h"

#include "persistence/persistent_memory.h"

namespace persist_test {

// Raised and lowered by every Counted member, so it counts the live test objects.
int liveObjects = 0;

// Each class is registered under the name string given here, which includes its struct or class
// keyword.
KRV_PERSISTENT_CLASS(TestLeaf, "struct TestLeaf");
KRV_PERSISTENT_CLASS(TestMesh, "class TestMesh");
KRV_PERSISTENT_CLASS(TestNode, "class TestNode");
KRV_PERSISTENT_CLASS(TestScene, "class TestScene");

void TestLeaf::serialize(persistent_store& store, bool writing) {
  store.transfer(writing, name);
  store.transfer(writing, colour);
  store.transfer(writing, factor);
  store.transferCount(writing, count);
  store.transfer(writing, flag);
  // The scene is a link, not owned; the returned pointer is stored back, which on reading sets the
  // field.
  scene = store.transferLink<TestScene>(writing, scene);
}

void TestMesh::serialize(persistent_store& store, bool writing) {
  store.transfer(writing, bounds);
  // On writing the count comes from positions; on reading transferCount replaces it with the
  // stored count, which then sizes every column and bounds the triangles.
  uint32_t valueCount = uint32_t(positions.size());
  store.transferCount(writing, valueCount);
  if (writing) {
    std::vector<float> column(valueCount);
    // Positions go out as three columns, all x, then all y, then all z, each quantised on its own.
    for (int axis = 0; axis < 3; ++axis) {
      for (uint32_t i = 0; i < valueCount; ++i)
        column[i] = axis == 0 ? positions[i].x : axis == 1 ? positions[i].y : positions[i].z;
      store.writeQuantisedColumn(column);
    }
    // valueCount decides the index width: at 65536 values and more the triangles take the 32-bit
    // form.
    store.writeTriangles(triangles, valueCount);
  } else {
    // Each column is read with the expected length, so a stored column of another length is
    // refused.
    const std::vector<float> x = store.readQuantisedColumn(valueCount);
    const std::vector<float> y = store.readQuantisedColumn(valueCount);
    const std::vector<float> z = store.readQuantisedColumn(valueCount);
    positions.resize(valueCount);
    for (uint32_t i = 0; i < valueCount; ++i) positions[i] = {x[i], y[i], z[i]};
    triangles = store.readTriangles(valueCount);
  }
  store.transferIntList(writing, slots);
  // Raw normals: count, then 3 floats each.
  uint32_t normalCount = uint32_t(normals.size());
  if (writing) {
    store.writeCount(normalCount);
  } else {
    // At 12 bytes per normal a count the stream could not hold is refused; the old normals are
    // cleared before the read ones are appended.
    normalCount = store.readCountFor(12);
    normals.clear();
  }
  for (uint32_t i = 0; i < normalCount; ++i) {
    if (writing) store.writeVector3(normals[i]);
    else normals.push_back(store.readVector3());
  }
  store.transferU16List(writing, shorts);
  // The size goes first so that on reading readByteArray knows how many bytes to take.
  uint32_t blobSize = uint32_t(blob.size());
  store.transferCount(writing, blobSize);
  if (writing) store.writeByteArray(blob);
  else blob = store.readByteArray(blobSize);
  store.transfer(writing, rotation);
  store.transfer(writing, uv);
}

TestNode::~TestNode() {
  // Siblings are deleted in a loop, not through each other's destructors.
  TestNode* sibling = nextSibling;
  while (sibling) {
    TestNode* next = sibling->nextSibling;
    // Nulling the link first keeps this sibling's destructor from deleting the rest of the row,
    // which the loop deletes itself.
    sibling->nextSibling = nullptr;
    delete sibling;
    sibling = next;
  }
  // The first child's destructor frees its own row of siblings and, through them, the whole
  // subtree.
  delete firstChild;
}

// Prepends: attaching 0, 1, then 2 leaves 2 first and 0 last. The child copies this node's scene
// at this moment, so the scene must be set before children are attached.
void TestNode::attach(TestNode* child) {
  child->nextSibling = firstChild;
  child->parent = this;
  child->scene = scene;
  firstChild = child;
}

void TestNode::serialize(persistent_store& store, bool writing) {
  scene = store.transferLink<TestScene>(writing, scene);
  // Reading the root record therefore rebuilds the whole tree; parent and mesh only point at
  // objects stored elsewhere.
  firstChild = store.transferOwned<TestNode>(writing, firstChild);
  nextSibling = store.transferOwned<TestNode>(writing, nextSibling);
  parent = store.transferLink<TestNode>(writing, parent);
  store.transfer(writing, offset);
  // The signed index travels as a count, so the root's -1 takes the five-byte form.
  store.transferCount(writing, primitiveIndex);
  store.transfer(writing, flags);
  mesh = store.transferLink<TestMesh>(writing, mesh);
}

// The nodes' mesh links point into meshes, deleted here; the root's destructor frees the node
// tree.
TestScene::~TestScene() {
  for (TestLeaf* leaf : leaves) delete leaf;
  for (TestMesh* mesh : meshes) delete mesh;
  delete root;
}

void TestScene::serialize(persistent_store& store, bool writing) {
  // Lists of complete records without tags, like a scene's materials.
  if (writing) {
    store.writeCount(uint32_t(leaves.size()));
    for (const TestLeaf* leaf : leaves) writeRecord(*leaf, store);
    store.writeCount(uint32_t(meshes.size()));
    for (const TestMesh* mesh : meshes) writeRecord(*mesh, store);
    store.writeBool(root != nullptr);
    if (root) writeRecord(*root, store);
  } else {
    // At kMinRecordBytes per record the count is held to what the stream could contain before any
    // record is read.
    const uint32_t leafCount = store.readCountFor(persistent_store::kMinRecordBytes);
    for (uint32_t i = 0; i < leafCount; ++i) leaves.push_back(readRecordAs<TestLeaf>(store));
    const uint32_t meshCount = store.readCountFor(persistent_store::kMinRecordBytes);
    for (uint32_t i = 0; i < meshCount; ++i) meshes.push_back(readRecordAs<TestMesh>(store));
    // The flag says whether a root record follows.
    if (store.readBool()) root = readRecordAs<TestNode>(store);
  }
  // These fields follow the lists in both directions.
  store.transfer(writing, colourA);
  store.transfer(writing, fogStart);
}

TestScene* makeTestScene(bool big) {
  auto* scene = new TestScene;
  scene->colourA = {0.1f, 0.2f, 0.3f, 1.0f};
  scene->fogStart = 12.5f;
  for (int i = 0; i < 2; ++i) {
    auto* leaf = new TestLeaf;
    // Leaf 1 has an empty name, written as a lone 0 byte.
    leaf->name = i == 0 ? "chrome" : "";
    leaf->colour = {1.0f, 0.5f, 0.25f, float(i)};
    leaf->factor = 2.0f;
    // 300 and 301 need the two-byte count form.
    leaf->count = 300u + uint32_t(i);
    leaf->flag = i == 1;
    leaf->scene = scene;
    scene->leaves.push_back(leaf);
  }
  for (int m = 0; m < 2; ++m) {
    auto* mesh = new TestMesh;
    // With `big` the second mesh has 65536 values, enough to switch its triangles to 32-bit
    // indices.
    const uint32_t values = (big && m == 1) ? 65536 : 4;
    for (uint32_t i = 0; i < values; ++i) {
      // x alternates 0 and 1, y is 0 or 65535 and z stays -1, so every value is its column's
      // minimum or maximum.
      const Vector3 p(float(i % 2), float((i / 2) % 2) * 65535.0f, -1.0f);
      mesh->positions.push_back(p);
      mesh->bounds.extend(p);
    }
    // The last triangle uses the highest index, values - 1: 3, or 65535 when big.
    mesh->triangles = {0, 1, 2, 2, 1, 3, int32_t(values - 1), 0, 1};
    // -1 and the largest int32 reach both ends of the int list encoding.
    mesh->slots = {0, -1, 2147483647};
    mesh->normals = {{0, 0, 1}, {0, 1, 0}};
    // The same values as the U16 list test, whose differences wrap.
    mesh->shorts = {65535, 0, 1, 40000, 2};
    mesh->blob = {0, 1, 2, 0xFF, 'B', 'Z', 'h'};
    mesh->rotation = {0.5f, 0.5f, -0.5f, 0.5f};
    mesh->uv = {0.25f, 0.75f};
    scene->meshes.push_back(mesh);
  }
  auto* root = new TestNode;
  root->scene = scene;
  // The root has no primitive, and its -1 goes through the count encoding.
  root->primitiveIndex = -1;
  scene->root = root;
  for (int i = 0; i < 3; ++i) {
    auto* child = new TestNode;
    child->primitiveIndex = i;
    child->flags = uint8_t(i);
    child->offset.translation(float(i), 2.0f, 3.0f);
    // Children 0 and 2 link mesh 0, child 1 links mesh 1.
    child->mesh = scene->meshes[size_t(i) % 2];
    root->attach(child);
  }
  auto* grandChild = new TestNode;
  grandChild->mesh = scene->meshes[0];
  // root->firstChild is child 2, the last one attached, so the grandchild hangs under it.
  root->firstChild->attach(grandChild);
  return scene;
}

// Writes one record into memory and returns its bytes; a write failure is not checked here.
std::vector<uint8_t> recordBytes(const persistent& object) {
  persistent_memory store;
  writeRecord(object, store);
  return store.bytes();
}

}  // namespace persist_test
