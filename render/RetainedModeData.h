#pragma once
// The per-material buckets of queued draws: the render traversal fills them
// with pieces of geometry, then they are drawn in sorted material order.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"

class Camera;
class Scene;

class RetainedModeData {
 public:
  // One queued piece of geometry, made by a primitive when it is found
  // visible and drawn by the material of its bucket.
  class Element {
   public:
    virtual ~Element() = default;
    virtual bool bindPositions() = 0;
    virtual bool bindColours() = 0;
    // False for a set above 31.
    virtual bool bindTexCoords(int set) = 0;
    // Binds the third array kind; nothing fills it and no material calls it.
    virtual bool bindThirdArray() = 0;
    virtual void draw(int32_t flags) = 0;

    float depth = 0.0f;  // the smallest z of the piece's box corners
  };

  struct Entry {
    std::unique_ptr<Element> element;  // owned
    int32_t flags = 0;
    Matrix44 matrix;
  };
  // A vector keeps its capacity from frame to frame: queuing a piece costs
  // no allocation once the buckets have grown.
  using Bucket = std::vector<Entry>;

  // One empty bucket per material of `scene`.
  RetainedModeData(Scene* scene, size_t materialCount) : scene(scene), buckets(materialCount) {}

  // Queues `element` into the bucket of material `material`. An index with no
  // bucket drops the element (a mesh naming a material the scene lacks).
  void add(int32_t material, std::unique_ptr<Element> element, int32_t flags, const Matrix44& matrix) {
    if (material < 0 || static_cast<size_t>(material) >= buckets.size()) return;
    buckets[material].push_back({std::move(element), flags, matrix});
  }

  // Draws the buckets through `camera`: sets the fixed state and the
  // camera's matrices, draws each material's bucket in the order second
  // texture layer, first texture layer, opaque before transparent, and
  // empties every bucket. Defined with the scene materials it draws with
  // (scene/RetainedModeData_draw.cpp): only the scene calls it.
  void draw(const Camera& camera);

  Scene* scene;                 // not owned
  std::vector<Bucket> buckets;  // in scene material order
};
