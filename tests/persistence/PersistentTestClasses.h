#pragma once
// Small stored classes that exercise every encoding and every kind of link
// the scene graph uses, for the persistence tests and the fuzz target:
// a scene with records in lists, a node tree with owned children and
// siblings, links back to the parent and the scene, and a mesh.

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/persistent.h"

namespace persist_test {

// Objects of the test classes alive now; 0 after every read that failed.
extern int liveObjects;

struct Counted {
  Counted() { ++liveObjects; }
  Counted(const Counted&) { ++liveObjects; }
  ~Counted() { --liveObjects; }
};

class TestScene;
class TestNode;

// A leaf record (stored as a struct).
struct TestLeaf : persistent {
  std::string name;
  Vector4 colour;
  float factor = 1.0f;
  uint32_t count = 0;
  bool flag = false;
  TestScene* scene = nullptr;  // not owned
  Counted counted;

  void serialize(persistent_store& store, bool writing) override;
};

// Every list encoding, the way a mesh stores its channels.
class TestMesh : public persistent {
 public:
  AABox bounds;
  std::vector<Vector3> positions;
  std::vector<int32_t> triangles;  // 3 per triangle, into positions
  std::vector<int32_t> slots;      // one per triangle
  std::vector<Vector3> normals;
  std::vector<uint16_t> shorts;
  std::vector<uint8_t> blob;       // an embedded file
  Quaternion rotation;
  Vector2 uv;
  Counted counted;

  void serialize(persistent_store& store, bool writing) override;
};

class TestNode : public persistent {
 public:
  ~TestNode() override;

  TestScene* scene = nullptr;        // not owned
  TestNode* firstChild = nullptr;    // owned
  TestNode* nextSibling = nullptr;   // owned
  TestNode* parent = nullptr;        // not owned
  TestMesh* mesh = nullptr;          // not owned: the scene's
  Matrix44 offset;
  int32_t primitiveIndex = -1;
  uint8_t flags = 0;
  Counted counted;

  // Makes `child` the first child (the previous first child becomes its
  // next sibling).
  void attach(TestNode* child);
  void serialize(persistent_store& store, bool writing) override;
};

class TestScene : public persistent {
 public:
  ~TestScene() override;

  std::vector<TestLeaf*> leaves;   // owned
  std::vector<TestMesh*> meshes;   // owned
  TestNode* root = nullptr;        // owned
  Vector4 colourA;
  float fogStart = 0.0f;  // metres
  Counted counted;

  void serialize(persistent_store& store, bool writing) override;
};

// Stored without a factory: writing it must fail.
class TestUnregistered : public persistent {};

// A scene with two leaves, two meshes (one with 32-bit indices when `big`),
// and a node tree of a root with three children, one of them with a child.
TestScene* makeTestScene(bool big = false);

// The complete record of `object`, as bytes.
std::vector<uint8_t> recordBytes(const persistent& object);

}  // namespace persist_test
