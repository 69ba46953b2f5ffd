// Shadow casters and shadow volumes without OpenGL: never-silhouette flags,
// silhouettes of closed and open meshes, the volume's vertices and quads,
// and the size rule of the shadow brush's centre object.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "brushes/BrushView3D.h"
#include "brushes/OmbresContext.h"
#include "render/RobustMesh.h"
#include "render/ShadowCaster.h"
#include "render/ShadowVolume.h"
#include "tests/brushes/ShadowTestMeshes.h"

namespace {

using krv::RobustMesh;
using krv::ShadowCaster;
using krv::ShadowVolume;
using krv::SilhouetteEdge;
using shadowtest::MeshData;

std::unique_ptr<RobustMesh> cube(bool top = true) {
  MeshData data;
  shadowtest::addBox(data, {-1, -1, -1}, {1, 1, 1}, top);
  return shadowtest::makeMesh(data);
}

// One quad facing +z over (-1, -1) to (1, 1).
std::unique_ptr<RobustMesh> quad() {
  MeshData data;
  shadowtest::addQuad(data, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1});
  return shadowtest::makeMesh(data);
}

// A flat 2 x 2 grid of quads facing +z: 8 interior edges, 8 boundary edges.
std::unique_ptr<RobustMesh> grid() {
  MeshData data;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      const float x0 = float(x), y0 = float(y);
      shadowtest::addQuad(data, {x0, y0, 0}, {x0 + 1, y0, 0}, {x0 + 1, y0 + 1, 0}, {x0, y0 + 1, 0}, {0, 0, 1});
    }
  }
  return shadowtest::makeMesh(data);
}

bool facesLight(const RobustMesh& mesh, size_t triangle, const Vector3& light) {
  const auto& p = mesh.positions.values;
  const auto& t = mesh.positions.triangles;
  const Vector3 &a = p[size_t(t[3 * triangle])], &b = p[size_t(t[3 * triangle + 1])], &c = p[size_t(t[3 * triangle + 2])];
  return dot(normalize(cross(b - a, c - a)), light - a) > 0.0f;
}

// True when the triangle's corner loop runs from `from` to `to`.
bool runsAlong(const RobustMesh& mesh, size_t triangle, int32_t from, int32_t to) {
  const auto& t = mesh.positions.triangles;
  for (size_t k = 0; k < 3; ++k) {
    if (t[3 * triangle + k] == from && t[3 * triangle + (k + 1) % 3] == to) return true;
  }
  return false;
}

// Checks that the silhouette, each edge turned the way its flag says, is
// one closed loop, and that each edge runs the way a light-facing triangle
// on it does.
void expectDirectedLoop(const RobustMesh& mesh, const std::vector<SilhouetteEdge>& silhouette, const Vector3& light) {
  std::map<int32_t, int32_t> next;  // vertex -> the vertex its outgoing edge reaches
  std::map<int32_t, int> incoming;
  for (const SilhouetteEdge& edge : silhouette) {
    const int32_t from = edge.forward ? edge.v0 : edge.v1, to = edge.forward ? edge.v1 : edge.v0;
    EXPECT_TRUE(next.emplace(from, to).second) << "vertex " << from << " starts two edges";
    ++incoming[to];
    bool litNeighbour = false;
    for (size_t t = 0; t < mesh.triangleCount(); ++t) {
      litNeighbour |= facesLight(mesh, t, light) && runsAlong(mesh, t, from, to);
    }
    EXPECT_TRUE(litNeighbour) << "edge " << from << "->" << to << " does not follow a lit triangle";
  }
  for (const auto& [vertex, count] : incoming) EXPECT_EQ(count, 1) << "vertex " << vertex;
  ASSERT_FALSE(next.empty());
  // Walk from any vertex: the loop visits every edge once and comes back.
  const int32_t start = next.begin()->first;
  int32_t at = start;
  size_t steps = 0;
  do {
    ASSERT_TRUE(next.count(at)) << "the loop breaks at " << at;
    at = next[at];
    ++steps;
  } while (at != start && steps <= silhouette.size());
  EXPECT_EQ(steps, silhouette.size()) << "more than one loop";
}

TEST(ShadowCaster, NeverSilhouetteMarksEdgesBetweenTrianglesOfOneNormal) {
  struct Case {
    const char* name;
    std::unique_ptr<RobustMesh> mesh;
    size_t flagged;  // the diagonals of the faces, the inner edges of a flat grid
  };
  Case cases[] = {{"cube", cube(), 6}, {"open box", cube(false), 5}, {"quad", quad(), 1}, {"grid", grid(), 8}};
  for (Case& c : cases) {
    ShadowCaster caster(*c.mesh);
    const auto& edges = c.mesh->adjacency->edges;
    ASSERT_EQ(caster.neverSilhouette().size(), edges.size()) << c.name;
    size_t flagged = 0;
    for (size_t e = 0; e < edges.size(); ++e) {
      if (!caster.neverSilhouette()[e]) continue;
      ++flagged;
      EXPECT_GE(edges[e].uses.size(), 2u) << c.name << ": a boundary edge is always a candidate";
    }
    EXPECT_EQ(flagged, c.flagged) << c.name;
  }
}

TEST(ShadowCaster, ClosedCubeGivesOneLoopWhateverFacesAreLit) {
  const struct {
    Vector3 light;
    size_t edges;
  } cases[] = {
      {{10.0f, 0.5f, 0.3f}, 4},     // one face lit
      {{10.0f, 10.0f, 0.3f}, 6},    // two faces
      {{10.0f, 10.0f, 10.0f}, 6},   // three faces round a corner
      {{-3.0f, -0.2f, -7.0f}, 6},   // two faces, from the other side
  };
  std::unique_ptr<RobustMesh> mesh = cube();
  ShadowCaster caster(*mesh);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "light " << c.light.x << " " << c.light.y << " " << c.light.z);
    caster.computeSilhouette(c.light);
    ASSERT_EQ(caster.silhouette().size(), c.edges);
    std::map<int32_t, int> uses;
    for (const SilhouetteEdge& edge : caster.silhouette()) {
      ++uses[edge.v0];
      ++uses[edge.v1];
    }
    for (const auto& [vertex, count] : uses) EXPECT_EQ(count, 2) << "vertex " << vertex;
    expectDirectedLoop(*mesh, caster.silhouette(), c.light);
  }
  // Inside the cube no triangle faces the light.
  caster.computeSilhouette({0.1f, 0.2f, 0.3f});
  EXPECT_TRUE(caster.silhouette().empty());
}

TEST(ShadowCaster, OpenMeshAddsItsLightFacingBoundaryEdges) {
  std::unique_ptr<RobustMesh> flat = quad();
  ShadowCaster quadCaster(*flat);
  quadCaster.computeSilhouette({0.3f, 0.2f, 5.0f});
  EXPECT_EQ(quadCaster.silhouette().size(), 4u) << "the four sides, not the diagonal";
  expectDirectedLoop(*flat, quadCaster.silhouette(), {0.3f, 0.2f, 5.0f});
  quadCaster.computeSilhouette({0.3f, 0.2f, -5.0f});
  EXPECT_TRUE(quadCaster.silhouette().empty()) << "lit from behind";
  quadCaster.computeSilhouette({0.3f, 0.2f, 0.0f});
  EXPECT_TRUE(quadCaster.silhouette().empty()) << "a light in the plane does not face it (strict)";

  std::unique_ptr<RobustMesh> grid4 = grid();
  ShadowCaster gridCaster(*grid4);
  gridCaster.computeSilhouette({1.0f, 1.0f, 3.0f});
  EXPECT_EQ(gridCaster.silhouette().size(), 8u) << "only the boundary of a flat grid";

  // A box without its top, lit from the +x side and above: only the +x
  // side faces the light (the bottom faces away); its top rim is a boundary
  // edge and closes the loop.
  std::unique_ptr<RobustMesh> box = cube(false);
  ShadowCaster boxCaster(*box);
  const Vector3 light{10.0f, 10.0f, 0.2f};
  boxCaster.computeSilhouette(light);
  ASSERT_EQ(boxCaster.silhouette().size(), 4u);
  expectDirectedLoop(*box, boxCaster.silhouette(), light);
  size_t rim = 0;
  for (const SilhouetteEdge& edge : boxCaster.silhouette()) {
    const Vector3& a = box->positions.values[size_t(edge.v0)];
    const Vector3& b = box->positions.values[size_t(edge.v1)];
    if (a.y == 1.0f && b.y == 1.0f) {
      ++rim;
      EXPECT_EQ(a.x, 1.0f);
      EXPECT_EQ(b.x, 1.0f);
    }
  }
  EXPECT_EQ(rim, 1u) << "the lit side's top rim, and no rim edge of the unlit sides";
  // From straight above no triangle of the open box faces the light: its
  // rim, all boundary edges, does not count.
  boxCaster.computeSilhouette({0.0f, 10.0f, 0.0f});
  EXPECT_TRUE(boxCaster.silhouette().empty());
}

TEST(ShadowVolume, NumbersVerticesCompactlyAndWindsQuadsByDirection) {
  std::vector<Vector3> positions(8);
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = {float(i), 2.0f * float(i), 1.0f};
  const std::vector<SilhouetteEdge> silhouette = {{7, 3, true}, {3, 5, false}, {5, 7, true}};
  const Vector3 light{1.0f, 0.0f, -1.0f};
  ShadowVolume volume;
  volume.build(silhouette, positions, light);

  // Vertices 3, 5, 7 become 0, 1, 2; their extrusions 3, 4, 5.
  ASSERT_EQ(volume.vertexCount(), 6u);
  ASSERT_EQ(volume.quadCount(), 3u);
  const int32_t used[] = {3, 5, 7};
  for (size_t i = 0; i < 3; ++i) {
    const Vector3& v = positions[size_t(used[i])];
    EXPECT_EQ(volume.positions()[i], v);
    const Vector3 extruded = v + (v - light) * ShadowVolume::kExtrusion;
    EXPECT_EQ(volume.positions()[3 + i], extruded) << "not normalised: distance grows with the light's";
  }
  EXPECT_EQ(ShadowVolume::kExtrusion, 200.0f);
  EXPECT_EQ(volume.indices(), (std::vector<uint32_t>{2, 0, 3, 5,    // 7 -> 3 forward: (p, q, e+q, e+p)
                                                     1, 0, 3, 4,    // 3 -> 5 backward: (q, p, e+p, e+q)
                                                     1, 2, 5, 4}));  // 5 -> 7 forward

  // A rebuild replaces everything; an empty silhouette gives an empty volume.
  volume.build({{0, 1, false}}, positions, light, 1.0f);
  EXPECT_EQ(volume.vertexCount(), 4u);
  EXPECT_EQ(volume.positions()[2], positions[0] * 2.0f - light);
  EXPECT_EQ(volume.indices(), (std::vector<uint32_t>{1, 0, 2, 3}));
  volume.build({}, positions, light);
  EXPECT_EQ(volume.vertexCount(), 0u);
  EXPECT_EQ(volume.quadCount(), 0u);
}

TEST(ShadowVolume, CubeVolumeHasTwoVerticesPerLoopVertex) {
  std::unique_ptr<RobustMesh> mesh = cube();
  ShadowCaster caster(*mesh);
  const Vector3 light{10.0f, 10.0f, 10.0f};
  caster.computeSilhouette(light);
  ShadowVolume volume;
  volume.build(caster.silhouette(), mesh->positions.values, light);
  EXPECT_EQ(volume.vertexCount(), 12u);
  EXPECT_EQ(volume.quadCount(), 6u);
  for (uint32_t index : volume.indices()) EXPECT_LT(index, volume.vertexCount());
  // Each side's near edge is its silhouette edge, its far edge the copy.
  for (size_t q = 0; q < volume.quadCount(); ++q) {
    const uint32_t* quadIndices = volume.indices().data() + 4 * q;
    EXPECT_LT(quadIndices[0], 6u);
    EXPECT_LT(quadIndices[1], 6u);
    EXPECT_EQ(quadIndices[2], quadIndices[1] + 6u);
    EXPECT_EQ(quadIndices[3], quadIndices[0] + 6u);
  }
}

TEST(OmbresSize, KeepsTheLexicographicallyLargerCornerMagnitude) {
  const struct {
    Vector3 min, max;
    float size;
  } cases[] = {
      {{-5, -1, -1}, {4, 9, 9}, 5.0f},    // (5, 1, 1) beats (4, 9, 9) on x
      {{-1, 0, -4}, {1, 2, 4}, 4.0f},     // x ties, y decides: (1, 2, 4)
      {{-3, -20, 0}, {3, 1, 1}, 20.0f},   // (3, 20, 0)
      {{2, 3, 4}, {6, 7, 8}, 8.0f},       // both corners positive
  };
  for (const auto& c : cases) {
    AABox box;
    box.extend(c.min);
    box.extend(c.max);
    EXPECT_FLOAT_EQ(krv::meshSize(box), c.size) << c.min.x << " " << c.min.y << " " << c.min.z;
  }
}

}  // namespace
