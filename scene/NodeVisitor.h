#pragma once
// Walking a scene graph: a visitor is told about every node of a sibling
// chain and, when it wants, of their children; a filter may leave out a node
// alone or a node with its whole subtree.

#include <cstdint>

class SceneNode;

namespace krv {

// Decides, node by node, what the traversal does with a node.
class NodeFilter {
 public:
  // What accept returns.
  enum Decision : int32_t {
    kSkipNode = 0,     // no visit and no leave for this node; its children may still be visited
    kVisit = 1,        // visit, children, leave
    kSkipSubtree = 2,  // neither the node nor anything below it
  };

  virtual ~NodeFilter() = default;
  virtual Decision accept(SceneNode& node) = 0;
};

class NodeVisitor {
 public:
  virtual ~NodeVisitor() = default;
  // Called for a node the filter accepts, before its children.
  virtual void visit(SceneNode& node) = 0;
  // Asked after each node (visited or not): whether to walk its children.
  virtual bool descend() = 0;
  // Called for a visited node after its children.
  virtual void leave(SceneNode& node) = 0;
  // The filter to consult for every node, or null to visit every node. Not
  // owned by the caller.
  virtual NodeFilter* filter() { return nullptr; }
};

// Walks the sibling chain starting at `firstNode` (may be null): for each
// node, asks the filter (no filter means kVisit), visits, walks the children
// when descend() says so, then leaves.
void accept(SceneNode* firstNode, NodeVisitor& visitor);

}  // namespace krv
