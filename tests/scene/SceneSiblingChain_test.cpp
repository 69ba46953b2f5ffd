// Long sibling chains in scene files: a node's younger siblings are records
// nested in each other, so a reader that nests a call per sibling would
// refuse (or overflow its stack on) a root with many children. These files
// come from our own writer and must read back; only the true depth of a
// tree is capped.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "scene/SceneNode.h"
#include "scene/TransformNode.h"
#include "persistence/persistent_file.h"
#include "persistence/persistent_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes sceneBytes(const Scene& scene) {
  persistent_memory store;
  writeRecord(scene, store);
  EXPECT_FALSE(store.writeFailed());
  return store.bytes();
}

std::unique_ptr<Scene> readScene(const Bytes& bytes) {
  persistent_memory store(bytes);
  std::unique_ptr<Scene> scene(readRecordAs<Scene>(store));
  EXPECT_EQ(store.remaining(), 0u);
  return scene;
}

// A root transform with `count` children: every tenth child is a transform
// node tagged with its number, the others are shape nodes without geometry. attachTo puts each child first, so the
// chain ends up in reverse order of attachment.
std::unique_ptr<Scene> wideScene(uint32_t count) {
  auto scene = std::make_unique<Scene>();
  auto* root = new TransformNode(scene.get());
  scene->setRoot(root);
  for (uint32_t i = 0; i < count; ++i) {
    if (i % 10 == 0) {
      auto* t = new TransformNode(scene.get());
      t->tag = i;
      t->attachTo(root);
    } else {
      (new ShapeNode(scene.get()))->attachTo(root);
    }
  }
  return scene;
}

// The children of `root` are those of wideScene(count), in its order.
void expectWideChildren(const SceneNode* root, uint32_t count) {
  uint32_t seen = 0;
  bool allParented = true, allKinds = true;
  for (const SceneNode* c = root->firstChild(); c; c = c->nextSibling(), ++seen) {
    const uint32_t i = count - 1 - seen;
    allParented = allParented && c->parent() == root;
    const auto* t = dynamic_cast<const TransformNode*>(c);
    if (i % 10 == 0)
      allKinds = allKinds && t && t->tag == i;
    else
      allKinds = allKinds && !t && dynamic_cast<const ShapeNode*>(c);
  }
  EXPECT_EQ(seen, count);
  EXPECT_TRUE(allParented);
  EXPECT_TRUE(allKinds);
}

TEST(SceneSiblingChain, WideRootsRoundTripThroughMemory) {
  // Past the nesting cap of 2000, and far past it.
  for (uint32_t count : {2500u, 100000u}) {
    SCOPED_TRACE(count);
    std::unique_ptr<Scene> scene = wideScene(count);
    const Bytes bytes = sceneBytes(*scene);
    std::unique_ptr<Scene> back = readScene(bytes);
    ASSERT_NE(back->root(), nullptr);
    expectWideChildren(back->root(), count);
    // The copy writes the same bytes again.
    EXPECT_EQ(sceneBytes(*back), bytes);
  }
}

TEST(SceneSiblingChain, WideRootRoundTripsThroughACompressedFile) {
  char path[] = "/tmp/krv_siblingsXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const uint32_t count = 100000;
  {
    std::unique_ptr<Scene> scene = wideScene(count);
    persistent_file out(std::fopen(path, "wb"), 1, true);
    writeRecord(*scene, out);
    EXPECT_FALSE(out.writeFailed());
  }
  {
    persistent_file in(std::fopen(path, "rb"), 0, true);
    std::unique_ptr<Scene> back(readRecordAs<Scene>(in));
    ASSERT_NE(back->root(), nullptr);
    expectWideChildren(back->root(), count);
  }
  std::remove(path);
}

// A chain of `depth` transform nodes, each the only child of the one before,
// each with two shape-node siblings after it.
std::unique_ptr<Scene> deepScene(int depth) {
  auto scene = std::make_unique<Scene>();
  auto* node = new TransformNode(scene.get());
  scene->setRoot(node);
  for (int i = 1; i < depth; ++i) {
    auto* child = new TransformNode(scene.get());
    (new ShapeNode(scene.get()))->attachTo(node);
    (new ShapeNode(scene.get()))->attachTo(node);
    child->attachTo(node);
    node = child;
  }
  return scene;
}

TEST(SceneSiblingChain, TrueDepthIsStillCapped) {
  // Each tree level is one level of records inside the node record, plus
  // one for the scene and the root record. A deep tree under the cap reads,
  // with its siblings; one past the cap is refused as corrupt.
  const int cap = persistent_memory().maxDepth;
  {
    std::unique_ptr<Scene> back = readScene(sceneBytes(*deepScene(cap / 2)));
    int levels = 0;
    for (const SceneNode* n = back->root(); n; n = n->firstChild()) {
      ++levels;
      if (n->firstChild()) {
        ASSERT_NE(n->firstChild()->nextSibling(), nullptr);
      }
    }
    EXPECT_EQ(levels, cap / 2);
  }
  const Bytes tooDeep = sceneBytes(*deepScene(cap + 10));
  int failure = 0;
  try {
    readScene(tooDeep);
  } catch (persistent::exception e) {
    failure = e;
  }
  EXPECT_EQ(failure, persistent::corrupt);
}

}  // namespace
