/*
 * Builds geometry and a recording primitive for the scene graph tests. cubeTriangles gives a cube
 * as a plain triangle list. cubeMesh turns that list into an indexed mesh primitive. TestPrimitive
 * counts the scene's calls and queues a TriangleElement that points at its own vertex vector, so
 * that vector must outlive the queued draw. linearMove builds one two-key envelope per axis.
 */
#include "tests/scene/SceneGraphTestSupport.h"

#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "scene/Envelope.h"

namespace graph_test {

KRV_PERSISTENT_CLASS(TestPrimitive, "class TestPrimitive");

// Each of the three axes gives two faces of two triangles: 36 vertices, six per face.
std::vector<Vector3> cubeTriangles(const Vector3& centre, float halfSize) {
  const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<Vector3> out;
  for (int a = 0; a < 3; ++a) {
    const Vector3 u = axes[(a + 1) % 3] * halfSize;
    const Vector3 v = axes[(a + 2) % 3] * halfSize;
    for (float side : {1.0f, -1.0f}) {
      const Vector3 c = centre + axes[a] * (side * halfSize);
      // (p1 - p0) x (p2 - p0) = 4 u x v, along +axis: reversed on the
      // negative side, so every face turns the same way seen from outside.
      Vector3 quad[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
      if (side < 0) std::swap(quad[1], quad[3]);
      for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(quad[i]);
    }
  }
  return out;
}

std::unique_ptr<MeshPrimitive> cubeMesh(const Vector3& centre, float halfSize, const std::string& material) {
  std::vector<Vector3> corners = cubeTriangles(centre, halfSize);
  std::vector<int32_t> triangles(corners.size());
  // Indices are just 0..35, one per vertex with no sharing; all 12 triangles go to material slot
  // 0.
  for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = int32_t(i);
  std::vector<int32_t> slots(corners.size() / 3, 0);
  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(std::move(corners), std::move(triangles), std::move(slots), 1);
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->addMaterialName(material);
  primitive->rebuild(true, 0);
  return primitive;
}

bool TriangleElement::bindPositions() {
  // Stride 0 reads tightly packed floats, three per Vector3, straight from the primitive's vector.
  renderStateCache->vertexPointer(3, GL_FLOAT, 0, vertices_->data());
  return true;
}

// The vertex count is passed as is, e.g. 36 for a cube, giving 12 triangles.
void TriangleElement::draw(int32_t) { glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_->size())); }

TestPrimitive::TestPrimitive(std::vector<Vector3> vertices) : triangles(std::move(vertices)) {
  for (const Vector3& p : triangles) localBox.extend(p);
  addMaterialName("default");
}

void TestPrimitive::render(const Camera&, const Matrix44& matrix, RetainedModeData& buckets, int32_t flags) {
  // Counted even when there is nothing to queue.
  ++renderCalls;
  lastMatrix = matrix;
  lastFlags = flags;
  if (!triangles.empty())
    buckets.add(sceneMaterial(0), std::make_unique<TriangleElement>(&triangles), flags, matrix);
}

std::unique_ptr<KeyframeHandler> linearMove(const Vector3& from, const Vector3& to) {
  auto channel = [](float v0, float v1) {
    auto e = std::make_unique<Envelope>();
    Envelope::Key k;
    k.shape = Envelope::kShapeLinear;
    k.value = v0;
    e->addKey(k);
    // The same key is reused, so the second key keeps the linear shape and changes only its time
    // and value.
    k.time = 1.0f;
    k.value = v1;
    e->addKey(k);
    return e;
  };
  return std::make_unique<LW6KeyframeHandler>(channel(from.x, to.x), channel(from.y, to.y), channel(from.z, to.z));
}

}  // namespace graph_test
