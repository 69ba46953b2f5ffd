#pragma once
// Helpers for the scene graph tests: a small primitive that counts what the
// scene asks of it and can queue a triangle list for drawing, a cube made of
// triangles, and animated position handlers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "render/MeshPrimitive.h"
#include "render/Primitive.h"
#include "render/RetainedModeData.h"
#include "scene/KeyframeHandler.h"

namespace graph_test {

// Triangles of an axis-aligned cube around `centre`, each face wound the
// same way seen from outside (the way the renderer's front faces are).
std::vector<Vector3> cubeTriangles(const Vector3& centre, float halfSize);

// A mesh primitive of such a cube, with one material slot named
// `material`, built the way the object reader builds its meshes.
std::unique_ptr<MeshPrimitive> cubeMesh(const Vector3& centre, float halfSize, const std::string& material);

// Draws a triangle list from its own vertex array.
class TriangleElement : public RetainedModeData::Element {
 public:
  explicit TriangleElement(const std::vector<Vector3>* vertices) : vertices_(vertices) {}
  bool bindPositions() override;
  bool bindColours() override { return false; }
  bool bindTexCoords(int) override { return false; }
  bool bindThirdArray() override { return false; }
  void draw(int32_t flags) override;

 private:
  const std::vector<Vector3>* vertices_;  // not owned: the primitive's
};

// A primitive with one material slot; records the scene's calls and queues
// its triangles (when it has any) into the bucket of its slot's material.
class TestPrimitive : public Primitive {
 public:
  TestPrimitive() = default;
  explicit TestPrimitive(std::vector<Vector3> triangles);

  void prepare() override { ++prepareCalls; }
  void render(const Camera& camera, const Matrix44& matrix, RetainedModeData& buckets, int32_t flags) override;

  std::vector<Vector3> triangles;
  int renderCalls = 0;
  int prepareCalls = 0;
  Matrix44 lastMatrix;
  int32_t lastFlags = -1;
};

// A handler moving linearly from `from` at 0 s to `to` at 1 s.
std::unique_ptr<KeyframeHandler> linearMove(const Vector3& from, const Vector3& to);

}  // namespace graph_test
