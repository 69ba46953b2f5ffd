// The traversal of a scene graph by a visitor.
#include "scene/NodeVisitor.h"

#include "scene/SceneNode.h"

namespace krv {

void accept(SceneNode* firstNode, NodeVisitor& visitor) {
  for (SceneNode* node = firstNode; node; node = node->nextSibling()) {
    // The filter is fetched again for each node, so the visitor may swap filters during the walk.
    NodeFilter* filter = visitor.filter();
    const NodeFilter::Decision decision = filter ? filter->accept(*node) : NodeFilter::kVisit;
    if (decision == NodeFilter::kSkipSubtree) continue;
    const bool visited = decision == NodeFilter::kVisit;
    if (visited) visitor.visit(*node);
    // descend() is also asked for kSkipNode nodes, so their children can still be visited.
    // Siblings go through the loop and children through recursion.
    if (visitor.descend() && node->firstChild()) accept(node->firstChild(), visitor);
    if (visited) visitor.leave(*node);
  }
}

}  // namespace krv
