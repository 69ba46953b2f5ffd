#pragma once
// Base of drawable geometry owned by a scene. A primitive has material slots:
// slot i has a material name, a sub-mesh box, and (once the scene has
// prepared it) the index of the scene material that draws it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Bounds.h"
#include "core/Matrix44.h"
#include "persistence/persistent.h"

class Camera;
class RetainedModeData;

class Primitive : public persistent {
 public:
  // Stored fields: sub-mesh boxes, material index list, local box, names.
  void serialize(persistent_store& store, bool writing) override;
  ~Primitive() override;

  // Called by the scene after loading. Does nothing here.
  virtual void prepare();
  // Queues what is visible through `camera` into the buckets, drawn with
  // `matrix` (model to world) and `flags`.
  virtual void render(const Camera& camera, const Matrix44& matrix, RetainedModeData& buckets,
                      int32_t flags) = 0;
  // Appends a material slot named `name` with an empty sub-mesh box.
  virtual void addMaterialName(const std::string& name);

  // The scene material index of a material slot, or -1 when the slot has
  // none (no index list entry yet).
  int32_t sceneMaterial(int32_t slot) const;

  // Entry i: the scene material index of slot i (filled by Scene::prepare).
  std::vector<int32_t> materialIndices;
  std::vector<AABox> subMeshBoxes;  // one per material slot
  AABox localBox;                   // bounds of the whole primitive, model space
  std::vector<std::string> materialNames;  // one per material slot
};
