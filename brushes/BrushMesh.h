#pragma once
// One mesh of the mesh stock, centred in its own view and rotated by its own
// curves, lit by a light fixed to the viewer. The view's centre (channels 0,
// 1, screen units -1 to 1) and size (channels 2, 3, fractions of the screen)
// come from the channels. With no keys the eye sits at twice the mesh's size
// R, near R, far 5R; the zoom curve moves the eye and the near plane
// together. Does not honour the visible flag.

#include <string>
#include <utility>
#include <vector>

#include "scene/Envelope.h"
#include "show/Brush.h"

namespace krv {

class Material;

class BrushMesh : public Brush {
 public:
  explicit BrushMesh(std::string mesh = {}) : meshName(std::move(mesh)) {}
  ~BrushMesh() override = default;
  void render(float localTime) override;

  std::string meshName;              // the mesh stock key
  // A piece with material slot s uses entry s modulo the size; empty draws
  // nothing.
  std::vector<Material*> materials;  // not owned
  bool clearDepth = true;            // reset the view's depth before drawing
  Envelope rotX{0.0f};               // degrees over local time
  Envelope rotY{0.0f};               // degrees
  Envelope rotZ{0.0f};               // degrees
  Envelope zoom{1.0f};               // eye distance (zoom + 1) R, near zoom R

 private:
  // Whether a missing mesh or an unusable zoom has been logged: told once,
  // not every frame.
  bool reportedMesh_ = false;
  bool reportedZoom_ = false;
};

}  // namespace krv
