// Scene nodes: links, attach and detach, the update walk, the common record.
#include "scene/SceneNode.h"

#include <memory>
#include <vector>

#include "core/Log.h"
#include "persistence/dynamic_factory.h"
#include "scene/Scene.h"

SceneNode::SceneNode(Scene* scene) : scene_(scene) {}

SceneNode::~SceneNode() {
  // Younger siblings and the whole subtree go in a loop, each node's links
  // cut before it is deleted, so neither a long chain nor a deep tree nests
  // destructor calls.
  std::vector<SceneNode*> pending;
  if (nextSibling_) pending.push_back(nextSibling_);
  if (firstChild_) pending.push_back(firstChild_);
  nextSibling_ = nullptr;
  firstChild_ = nullptr;
  while (!pending.empty()) {
    SceneNode* node = pending.back();
    pending.pop_back();
    if (node->nextSibling_) pending.push_back(node->nextSibling_);
    if (node->firstChild_) pending.push_back(node->firstChild_);
    node->nextSibling_ = nullptr;
    node->firstChild_ = nullptr;
    delete node;
  }
}

bool SceneNode::isAncestorOf(const SceneNode* node) const {
  // Walk up from `node`; parent links of a tree end at a top-level node.
  for (const SceneNode* n = node; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

// --- Links ---------------------------------------------------------------------------

bool SceneNode::attachTo(SceneNode* newParent) {
  if (!newParent) {
    krv::log("SceneNode: attach to no parent refused");
    return false;
  }
  if (isAncestorOf(newParent)) {
    krv::log("SceneNode: attach under itself or its own subtree refused");
    return false;
  }
  // A node still in a tree leaves it first: its next sibling belongs to that
  // list, not to the node.
  detach();
  // What remains is a chain the node owns on its own; it does not come along.
  SceneNode* chain = nextSibling_;
  nextSibling_ = nullptr;
  while (chain) {
    SceneNode* next = chain->nextSibling_;
    chain->nextSibling_ = nullptr;
    delete chain;
    chain = next;
  }
  parent_ = newParent;
  nextSibling_ = newParent->firstChild_;
  newParent->firstChild_ = this;
  newParent->worldBounds.merge(worldBounds);
  return true;
}

void SceneNode::detach() {
  SceneNode** link = nullptr;
  if (parent_) {
    link = &parent_->firstChild_;
  } else if (scene_ && scene_->root_) {
    // A top-level node of the scene: the scene's root chain holds it.
    link = &scene_->root_;
  }
  if (link) {
    while (*link && *link != this) link = &(*link)->nextSibling_;
    if (*link == this) {
      *link = nextSibling_;
      nextSibling_ = nullptr;
    } else if (parent_) {
      // The parent does not list this node: a link that lies. Keep whatever
      // chain the node has; the caller owns it all now.
      krv::log("SceneNode: detach from a parent that does not hold the node");
    }
  }
  parent_ = nullptr;
}

void SceneNode::setScene(Scene* scene) { scene_ = scene; }

// --- Update ---------------------------------------------------------------------------

void SceneNode::update(float time, const Matrix44& parentWorld) {
  for (SceneNode* node = this; node; node = node->nextSibling_) node->updateNode(time, parentWorld);
}

void SceneNode::updateNode(float time, const Matrix44& parentWorld) {
  Matrix44 local;
  worldMatrix = computeTransform(time, parentWorld, local) ? local : parentWorld;
  worldMatrix.product(renderMatrix, offsetMatrix);

  worldBounds = ownBounds.empty ? AABox() : ownBounds.enclosingBox();

  if (firstChild_) {
    firstChild_->update(time, worldMatrix);
    for (const SceneNode* child = firstChild_; child; child = child->nextSibling_) {
      worldBounds.merge(child->worldBounds);
      isStatic = (isStatic && child->isStatic) ? 1 : 0;
    }
  }
}

// --- Record ---------------------------------------------------------------------------

// The record of a node holds, after its first child, its next sibling as a
// complete record, and the parent link, offset matrix and fields of the
// derived class come after that sibling's record. A chain of n siblings is
// thus n records nested in each other. Writing and reading walk such a chain
// in a loop: first the heads of every younger sibling in turn (class name,
// version, scene link, first child with its subtree), then their tails
// (parent link, matrix, the derived fields) from the youngest back, each
// through the sibling's own serialize in tail-only mode. The stack does not
// grow with the chain, and the nesting cap of the store counts only the true
// depth of the tree. The bytes are those of the plain nested records.
void SceneNode::serialize(persistent_store& store, bool writing) {
  persistent::serialize(store, writing);
  if (tailOnly_) {
    tailOnly_ = false;
  } else if (writing) {
    writeLink(store, scene_);
    writeOwned(store, firstChild_);
    writeSiblingChain(store);
  } else {
    // A node read from a stream is new: it holds no links yet and is
    // registered nowhere, so the fields are set directly. Each owned link is
    // stored as soon as it is read, so a failure later frees it with the node.
    scene_ = readLink<Scene>(store);
    firstChild_ = readOwned<SceneNode>(store);
    if (firstChild_ && firstChild_->parent_ != this) {
      krv::log("SceneNode: a child read does not name its parent");
      throw persistent::corrupt;
    }
    readSiblingChain(store);
  }
  if (writing) {
    writeLink(store, parent_);
  } else {
    parent_ = readLink<SceneNode>(store);
    // The links that can be wrong are the non-owning ones; owning links
    // cannot form a cycle (each is a new object). A parent link must agree
    // with the chain the node lies in.
    if ((parent_ && isAncestorOf(parent_)) || (nextSibling_ && nextSibling_->parent_ != parent_)) {
      krv::log("SceneNode: parent links of a sibling chain disagree");
      throw persistent::corrupt;
    }
  }
  store.transfer(writing, offsetMatrix);
}

void SceneNode::writeSiblingChain(persistent_store& store) const {
  std::vector<SceneNode*> heads;
  SceneNode* sibling = nextSibling_;
  for (; sibling; sibling = sibling->nextSibling_) {
    // A sibling written before cannot be owned here: writeOwned marks the
    // store failed and refers to it, and the chain ends there.
    if (store.writtenIndex(sibling) >= 0) break;
    store.writeByte(kTagNewRecord);
    writeRecordHead(*sibling, store);
    writeLink(store, sibling->scene_);
    writeOwned(store, sibling->firstChild_);
    heads.push_back(sibling);
  }
  writeOwned(store, sibling);
  for (auto it = heads.rbegin(); it != heads.rend(); ++it) {
    (*it)->tailOnly_ = true;
    (*it)->serialize(store, true);
  }
}

void SceneNode::readSiblingChain(persistent_store& store) {
  // Each head read is linked in at once, so a failure frees the chain read
  // so far with this node; the caller's readRecord forgets the registrations.
  std::vector<SceneNode*> heads;
  SceneNode* last = this;
  for (;;) {
    const uint8_t tag = store.readByte();
    if (tag == kTagNull) break;
    if (tag != kTagNewRecord) {
      krv::log(tag == kTagIndexed ? "persistent: an owning link refers to an object read before"
                                  : "persistent: bad object reference tag");
      throw persistent::corrupt;
    }
    uint32_t index = 0;
    std::unique_ptr<persistent> object(readRecordHead(store, index));
    auto* sibling = dynamic_cast<SceneNode*>(object.get());
    if (!sibling) {
      store.forgetRead(index);
      krv::log("SceneNode: a sibling read is not a node");
      throw persistent::no_such_class;
    }
    object.release();
    last->nextSibling_ = sibling;
    last = sibling;
    sibling->scene_ = readLink<Scene>(store);
    sibling->firstChild_ = readOwned<SceneNode>(store);
    if (sibling->firstChild_ && sibling->firstChild_->parent_ != sibling) {
      krv::log("SceneNode: a child read does not name its parent");
      throw persistent::corrupt;
    }
    heads.push_back(sibling);
  }
  for (auto it = heads.rbegin(); it != heads.rend(); ++it) {
    (*it)->tailOnly_ = true;
    (*it)->serialize(store, false);
  }
}

void RenderableNode::serialize(persistent_store& store, bool writing) {
  SceneNode::serialize(store, writing);
  store.transfer(writing, renderFlags);
}
