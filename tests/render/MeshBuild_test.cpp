// Meshes without GL: processing of krv::RobustMesh, cutting a mesh into
// pieces (material slots, corner keys, the split at the vertex mean, index
// width), and the per-piece culling of MeshPrimitive::render.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "render/Camera.h"
#include "render/MeshPrimitive.h"
#include "render/MeshPrimitive_build.h"
#include "render/RetainedModeData.h"
#include "render/RobustMesh.h"

namespace {

using krv::RobustMesh;

// Builds a mesh from positions, three position indices per triangle and one material slot per
// triangle; `slotCount` is passed on as is, so a slot may have no triangles, which the empty-slot
// test relies on.
std::unique_ptr<RobustMesh> makeMesh(std::vector<Vector3> positions, std::vector<int32_t> triangles,
                                     std::vector<int32_t> slots, uint32_t slotCount) {
  auto mesh = std::make_unique<RobustMesh>();
  mesh->setPositions(std::move(positions), std::move(triangles), std::move(slots), slotCount);
  return mesh;
}

// `count` separate small triangles, triangle i near x = xOf(i), all in slot 0.
template <class XOf>
std::unique_ptr<RobustMesh> separateTriangles(uint32_t count, XOf xOf) {
  // Each triangle gets three positions of its own, so no two triangles share a vertex. Triangle i
  // uses positions 3i, 3i + 1 and 3i + 2, and its y and z offsets of 0.1 keep it from being
  // degenerate.
  std::vector<Vector3> p;
  std::vector<int32_t> t;
  for (uint32_t i = 0; i < count; ++i) {
    const float x = xOf(i);
    p.push_back({x, 0.0f, 0.0f});
    p.push_back({x, 0.1f, 0.0f});
    p.push_back({x, 0.0f, 0.1f});
    t.insert(t.end(), {int32_t(3 * i), int32_t(3 * i + 1), int32_t(3 * i + 2)});
  }
  // Every triangle is in slot 0 of one slot, so any piece count above one comes from the split and
  // not from materials.
  return makeMesh(std::move(p), std::move(t), std::vector<int32_t>(count, 0), 1);
}

Vector3 vertexOf(const MeshPiece& piece, uint32_t v) {
  // Piece positions are flat, three floats per vertex, so vertex v starts at float 3v.
  return {piece.positions[3 * v], piece.positions[3 * v + 1], piece.positions[3 * v + 2]};
}

uint32_t indexOf(const MeshPiece& piece, size_t i) {
  // Reads whichever index array the piece filled, so the checks below work for both index widths.
  return piece.uses32BitIndices() ? piece.indices32[i] : piece.indices16[i];
}

// A triangle by its corner positions and slot, for comparing meshes with
// pieces; rotated to start at its smallest corner (winding kept).
using PlacedTriangle = std::tuple<int32_t, std::array<std::tuple<float, float, float>, 3>>;

PlacedTriangle placed(int32_t slot, Vector3 a, Vector3 b, Vector3 c) {
  std::array<std::tuple<float, float, float>, 3> t{std::tuple{a.x, a.y, a.z}, std::tuple{b.x, b.y, b.z},
                                                   std::tuple{c.x, c.y, c.z}};
  // Rotation to the lexicographically smallest corner makes one triangle compare equal however its
  // corners were listed, and rotation keeps the cyclic order, so a flipped winding still compares
  // unequal. For example, corners (1,0,0), (0,0,0), (0,1,0) become (0,0,0), (0,1,0), (1,0,0).
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return {slot, t};
}

std::vector<PlacedTriangle> meshTriangles(const RobustMesh& mesh) {
  std::vector<PlacedTriangle> out;
  for (uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    const auto& p = mesh.positions;
    // Slot and corners are read straight from the mesh's position channel, so this is the
    // reference that the pieces are compared against.
    out.push_back(placed(mesh.materials[t], p.values[size_t(p.triangles[3 * t])],
                         p.values[size_t(p.triangles[3 * t + 1])], p.values[size_t(p.triangles[3 * t + 2])]));
  }
  // Sorting makes the comparison ignore triangle order, which the piece build is free to change.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<PlacedTriangle> pieceTriangles(const MeshPrimitive& primitive) {
  std::vector<PlacedTriangle> out;
  // Triangles from all pieces are tagged with their piece's slot, so equality with meshTriangles
  // shows that none was lost, doubled or moved to another slot.
  for (const MeshPrimitive::Piece& piece : primitive.pieces()) {
    const MeshPiece& d = *piece.data;
    for (uint32_t t = 0; t < d.triangleCount; ++t) {
      out.push_back(placed(piece.materialSlot, vertexOf(d, indexOf(d, 3 * t)), vertexOf(d, indexOf(d, 3 * t + 1)),
                           vertexOf(d, indexOf(d, 3 * t + 2))));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// --- Pieces -----------------------------------------------------------------------------------

TEST(MeshPieces, SplitOnlyFromAThousandTrianglesAtTheVertexMean) {
  struct Case {
    const char* name;
    uint32_t triangles;
    float (*xOf)(uint32_t);
    std::vector<uint32_t> pieceTriangles;  // in piece order
  };
  // In the 2000 case x = i, so the mean of 999.5 cuts 1000 / 1000, and each half of 1000 is cut
  // again at its own mean (for example 499.5), giving four pieces of 500. With 999 triangles the
  // threshold is not reached, and on one point a cut would leave one side empty.
  const Case cases[] = {
      {"999 stay whole", 999, [](uint32_t i) { return float(i); }, {999}},
      // 100 triangles at 0, 900 at 1000 + i: the box centre (about 1000)
      // would cut 100 / 900; the vertex mean (1394.55) cuts 395 / 605.
      {"1000 cut at the mean", 1000, [](uint32_t i) { return i < 100 ? 0.0f : 1000.0f + float(i); }, {395, 605}},
      {"1000 on one point stay whole", 1000, [](uint32_t) { return 5.0f; }, {1000}},
      {"2000 are cut again", 2000, [](uint32_t i) { return float(i); }, {500, 500, 500, 500}},
  };
  for (const Case& c : cases) {
    MeshPrimitive primitive(separateTriangles(c.triangles, c.xOf));
    primitive.rebuild(false, 0);
    std::vector<uint32_t> counts;
    for (const MeshPrimitive::Piece& piece : primitive.pieces()) {
      counts.push_back(piece.data->triangleCount);
      // Every piece must be self-consistent as well as having the right count.
      EXPECT_TRUE(piece.data->consistent()) << c.name;
    }
    EXPECT_EQ(counts, c.pieceTriangles) << c.name;
    // The pieces together must hold exactly the mesh's triangles.
    EXPECT_EQ(pieceTriangles(primitive), meshTriangles(*primitive.mesh())) << c.name;
  }
}

TEST(MeshPieces, HalvesGoToTheSideOfTwoVerticesWithTheirOwnVertices) {
  // One 1000-triangle piece; check the cut against the mean by hand.
  std::unique_ptr<RobustMesh> mesh = separateTriangles(1000, [](uint32_t i) { return float(i % 10) * float(i); });
  std::vector<std::unique_ptr<MeshPiece>> whole;
  // All triangles are in slot 0, so the material split yields one piece of all 1000 triangles,
  // which is the input of splitAtMean.
  std::vector<MeshPrimitive::Piece> bySlot = meshbuild::splitByMaterial(*mesh);
  ASSERT_EQ(bySlot.size(), 1u);
  const MeshPiece& piece = *bySlot[0].data;
  // The mean is summed in double over the piece's vertices, the same quantity the split is checked
  // against below.
  double sum = 0;
  for (uint32_t v = 0; v < piece.vertexCount; ++v) sum += vertexOf(piece, v).x;
  const float mean = float(sum / piece.vertexCount);

  MeshPiece lower, upper;
  // splitAtMean reports whether it could cut; here both sides get triangles, so it must succeed.
  ASSERT_TRUE(meshbuild::splitAtMean(piece, lower, upper));
  EXPECT_EQ(lower.triangleCount + upper.triangleCount, 1000u);
  for (const MeshPiece* half : {&lower, &upper}) {
    EXPECT_TRUE(half->consistent());
    // Marks each vertex an index reaches; any unmarked vertex would be one the half carries
    // without using it.
    std::vector<bool> used(half->vertexCount, false);
    for (size_t i = 0; i < 3 * size_t(half->triangleCount); ++i) used[indexOf(*half, i)] = true;
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; })) << "only used vertices";
    for (uint32_t t = 0; t < half->triangleCount; ++t) {
      int above = 0;
      // A triangle belongs to the upper half when two or more corners are at or above the mean.
      // Here all three corners share one x, so the count is 0 or 3.
      for (int k = 0; k < 3; ++k) above += vertexOf(*half, indexOf(*half, 3 * t + size_t(k))).x >= mean ? 1 : 0;
      EXPECT_EQ(above >= 2, half == &upper);
    }
    // Vertices in order of first use: the first triangle is 0, 1, 2.
    EXPECT_EQ(indexOf(*half, 0), 0u);
    EXPECT_EQ(indexOf(*half, 1), 1u);
    EXPECT_EQ(indexOf(*half, 2), 2u);
    // Each half's box must cover every vertex it kept, checked on x.
    for (uint32_t v = 0; v < half->vertexCount; ++v) {
      const Vector3 p = vertexOf(*half, v);
      EXPECT_TRUE(p.x >= half->box.min.x && p.x <= half->box.max.x);
    }
  }
}

TEST(MeshPieces, EmptyMaterialSlotMakesNoPieceAndKeepsAnEmptyBox) {
  // Triangle (0,1,2) is in slot 2 and triangle (0,2,3) is in slot 0, with three slots, so slot 1
  // gets nothing.
  MeshPrimitive primitive(makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}},
                                   {0, 1, 2, 0, 2, 3}, {2, 0}, 3));
  // One name per slot, so all three slots have a material entry.
  primitive.addMaterialName("a");
  primitive.addMaterialName("b");
  primitive.addMaterialName("c");
  primitive.rebuild(false, 0);
  ASSERT_EQ(primitive.pieces().size(), 2u);
  // Pieces come in slot order: slot 0 first although its triangle is second in the mesh.
  EXPECT_EQ(primitive.pieces()[0].materialSlot, 0);
  EXPECT_EQ(primitive.pieces()[1].materialSlot, 2);
  ASSERT_EQ(primitive.subMeshBoxes.size(), 3u);
  EXPECT_EQ(primitive.subMeshBoxes[0].empty, 0);
  // The empty slot still has a box, marked empty, so subMeshBoxes stays indexed by slot.
  EXPECT_EQ(primitive.subMeshBoxes[1].empty, 1);
  EXPECT_EQ(primitive.subMeshBoxes[2].empty, 0);
  // Slot 0's triangle reaches (5,5,5), while the local box spans both triangles.
  EXPECT_EQ(primitive.subMeshBoxes[0].max, (Vector3{5, 5, 5}));
  EXPECT_EQ(primitive.localBox.min, (Vector3{0, 0, 0}));
  EXPECT_EQ(primitive.localBox.max, (Vector3{5, 5, 5}));
}

TEST(MeshPieces, IndexWidthFollowsTheVertexCount) {
  struct Case {
    uint32_t vertices;
    bool wide;
  };
  for (const Case& c : {Case{65535, false}, Case{65536, true}}) {
    // All corners at one point, so the piece cannot be cut; corner i uses
    // position i mod `vertices`, which makes exactly `vertices` vertices.
    const uint32_t triangles = (c.vertices + 2) / 3;
    std::vector<Vector3> p(c.vertices, Vector3{1, 2, 3});
    std::vector<int32_t> t;
    for (uint32_t i = 0; i < 3 * triangles; ++i) t.push_back(int32_t(i % c.vertices));
    MeshPrimitive primitive(makeMesh(std::move(p), std::move(t), std::vector<int32_t>(triangles, 0), 1));
    primitive.rebuild(false, 0);
    ASSERT_EQ(primitive.pieces().size(), 1u);
    const MeshPiece& piece = *primitive.pieces()[0].data;
    EXPECT_EQ(piece.vertexCount, c.vertices);
    // The change to 32-bit indices happens between 65535 and 65536 vertices.
    EXPECT_EQ(piece.uses32BitIndices(), c.wide) << c.vertices;
    // Only one of the two index arrays is filled, never both.
    EXPECT_EQ(piece.indices32.size(), c.wide ? 3 * size_t(triangles) : 0u);
    EXPECT_EQ(piece.indices16.size(), c.wide ? 0u : 3 * size_t(triangles));
    EXPECT_TRUE(piece.consistent());
  }
}

TEST(MeshPieces, CornerTuplesDecideTheVertices) {
  // A quad: two triangles sharing two positions.
  struct Case {
    const char* name;
    std::vector<uint32_t> cornerColours;  // empty: no colour channel
    uint32_t vertices;
  };
  const Case cases[] = {
      {"positions only", {}, 4},
      {"one colour", {7, 7, 7, 7, 7, 7}, 4},
      {"a colour per triangle", {1, 1, 1, 2, 2, 2}, 6},
  };
  for (const Case& c : cases) {
    auto mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3}, {0, 0}, 1);
    if (!c.cornerColours.empty()) mesh->setCornerColours(c.cornerColours);
    MeshPrimitive primitive(std::move(mesh));
    primitive.rebuild(false, 0);
    ASSERT_EQ(primitive.pieces().size(), 1u) << c.name;
    const MeshPiece& piece = *primitive.pieces()[0].data;
    EXPECT_EQ(piece.vertexCount, c.vertices) << c.name;
    EXPECT_EQ(piece.hasColours(), !c.cornerColours.empty()) << c.name;
    // The loop runs only when the piece has colours.
    for (uint32_t t = 0; t < piece.triangleCount && piece.hasColours(); ++t) {
      for (int k = 0; k < 3; ++k) {
        // Each corner keeps the colour it was given (triangles may be reordered).
        const uint32_t colour = piece.colours[indexOf(piece, 3 * t + size_t(k))];
        EXPECT_TRUE(std::count(c.cornerColours.begin(), c.cornerColours.end(), colour) > 0);
      }
    }
  }
}

// Random soups of large triangles: pieces may stay large when a cut would
// leave one side empty, but no triangle is lost or doubled.
TEST(MeshPieces, EveryTriangleReachesAPieceOnce) {
  // A fixed seed keeps every round the same from run to run.
  std::mt19937 random(77);
  for (int round = 0; round < 8; ++round) {
    const uint32_t positions = 4 + random() % 400;
    // Up to 3000 triangles over at most 403 points in a 100 by 100 by 10 box make large
    // overlapping triangles, and some counts reach the split threshold.
    const uint32_t triangles = 1 + random() % 3000;
    const uint32_t slots = 1 + random() % 4;
    std::vector<Vector3> p;
    for (uint32_t i = 0; i < positions; ++i) {
      p.push_back({float(random() % 1000) / 10.0f, float(random() % 1000) / 10.0f, float(random() % 100) / 10.0f});
    }
    std::vector<int32_t> t, s;
    for (uint32_t i = 0; i < triangles; ++i) {
      for (int k = 0; k < 3; ++k) t.push_back(int32_t(random() % positions));
      s.push_back(int32_t(random() % slots));
    }
    auto mesh = makeMesh(p, t, s, slots);
    std::vector<Vector2> uv;
    // u takes the values 0, 1 or 2, so corners on one position may or may not merge depending on
    // their texture coordinates.
    for (uint32_t i = 0; i < 3 * triangles; ++i) uv.push_back({float(random() % 3), 0.0f});
    mesh->setCornerTexCoords(1, uv);  // channel 0 absent: reads as (0, 0)
    MeshPrimitive primitive(std::move(mesh));
    primitive.rebuild(false, 0);
    EXPECT_EQ(pieceTriangles(primitive), meshTriangles(*primitive.mesh())) << "round " << round;
    for (const MeshPrimitive::Piece& piece : primitive.pieces()) {
      EXPECT_TRUE(piece.data->consistent());
      // Setting channel 1 alone still gives every piece two sets, channel 0 included.
      EXPECT_EQ(piece.data->texCoordSetCount, 2u);
    }
  }
}

TEST(MeshPieces, InconsistentMeshMakesNoPieces) {
  auto mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0}, 1);
  mesh->colours.values = {1};
  // The colour channel has one value, so index 3 is out of range and the mesh fails its
  // consistency check.
  mesh->colours.triangles = {0, 0, 3};  // index outside the channel
  MeshPrimitive primitive(std::move(mesh));
  primitive.rebuild(true, 0);
  // A mesh that fails the check yields no pieces at all rather than some of them.
  EXPECT_TRUE(primitive.pieces().empty());
}

// --- Processing -------------------------------------------------------------------------------

TEST(MeshProcessing, UnusedPositionsAndDegenerateTrianglesGo) {
  auto mesh = makeMesh({{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {8, 8, 8}},
                       {1, 2, 3, 1, 1, 2, 3, 2, 1}, {0, 1, 2}, 3);
  mesh->setCornerColours({10, 11, 12, 20, 21, 22, 30, 31, 32});

  // A copy processed with kKeepUnusedPositions keeps all five positions but still drops the
  // degenerate triangle.
  RobustMesh keep(*mesh);
  keep.process(RobustMesh::kKeepUnusedPositions);
  EXPECT_EQ(keep.positions.values.size(), 5u);
  EXPECT_EQ(keep.triangleCount(), 2u);

  mesh->process(0);
  EXPECT_EQ(mesh->positions.values.size(), 3u);
  // Positions 1, 2 and 3 are renumbered to 0, 1 and 2, so (1,2,3) and (3,2,1) become (0,1,2) and
  // (2,1,0).
  EXPECT_EQ(mesh->positions.triangles, (std::vector<int32_t>{0, 1, 2, 2, 1, 0}));
  // The slot of the dropped triangle goes with it, which leaves slots 0 and 2.
  EXPECT_EQ(mesh->materials, (std::vector<int32_t>{0, 2}));
  ASSERT_EQ(mesh->colours.triangles.size(), 6u);
  // Corner channels follow the triangles: the first corner of the second kept triangle still has
  // the colour 30 of the old third triangle.
  EXPECT_EQ(mesh->colours.values[size_t(mesh->colours.triangles[3])], 30u);
  // The bounds come from the kept positions only; (9,9,9) and (8,8,8) are gone.
  EXPECT_EQ(mesh->bounds.max, (Vector3{1, 1, 0}));
  EXPECT_TRUE(mesh->validate().empty());
}

// Two triangles on a shared edge along y whose normals have the given dot
// product: A in the plane z = 0, B folded about the edge.
std::unique_ptr<RobustMesh> foldedPair(float cosine) {
  const float sine = std::sqrt(1.0f - cosine * cosine);
  // A's normal is (0,0,1) and B's is (sine, 0, cosine), so their dot product is `cosine`. The
  // shared edge runs from (0,0,0) to (0,1,0).
  return makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-cosine, 0, sine}}, {0, 1, 2, 0, 2, 3}, {0, 0}, 1);
}

TEST(MeshProcessing, CornerNormalsSmoothOnlyAboveHalf) {
  struct Case {
    float cosine;
    bool smoothed;
  };
  // The cases sit on both sides of 0.5, to pin the threshold of the smoothing.
  for (const Case& c : {Case{0.6f, true}, Case{0.51f, true}, Case{0.49f, false}, Case{0.2f, false}}) {
    auto mesh = foldedPair(c.cosine);
    mesh->process(RobustMesh::kComputeNormals | RobustMesh::kKeepFaceNormals);
    ASSERT_EQ(mesh->faceNormals.size(), 2u);
    const Vector3 a = mesh->faceNormals[0], b = mesh->faceNormals[1];
    EXPECT_NEAR(dot(a, b), c.cosine, 1e-5f);
    ASSERT_EQ(mesh->normals.values.size(), 6u);
    // Normals are stored per corner, six values for six corners, so a shared corner can differ
    // between the triangles.
    ASSERT_EQ(mesh->normals.triangles, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // A smoothed corner is the normalised sum of both face normals. For cosine 0.6 (sine 0.8) that
    // is (0.8, 0, 1.6) normalised, about (0.447, 0, 0.894); otherwise the corner keeps its own
    // face normal.
    const Vector3 shared = c.smoothed ? normalize(a + b) : a;
    const Vector3 n0 = mesh->normals.values[0];  // A's corner on the shared edge
    const Vector3 n1 = mesh->normals.values[1];  // A's own corner
    EXPECT_NEAR(n0.x, shared.x, 1e-5f) << c.cosine;
    EXPECT_NEAR(n0.z, shared.z, 1e-5f) << c.cosine;
    EXPECT_NEAR(n1.x, a.x, 1e-5f);
    EXPECT_NEAR(n1.z, a.z, 1e-5f);
    EXPECT_NEAR(mesh->normals.values[5].x, b.x, 1e-5f);  // B's own corner
  }
  auto mesh = foldedPair(0.6f);
  mesh->process(RobustMesh::kComputeNormals);
  EXPECT_TRUE(mesh->faceNormals.empty()) << "face normals are dropped without bit 3";
  EXPECT_EQ(mesh->normals.values.size(), 6u);
}

TEST(MeshProcessing, AdjacencyListsEveryUseWithItsDirection) {
  // A closed tetrahedron: 6 edges, each used once each way.
  auto mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                       {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}, {0, 0, 0, 0}, 1);
  mesh->process(RobustMesh::kBuildAdjacency);
  // Adjacency is built only when kBuildAdjacency is requested.
  ASSERT_NE(mesh->adjacency, nullptr);
  const krv::MeshAdjacency& adjacency = *mesh->adjacency;
  ASSERT_EQ(adjacency.edges.size(), 6u);
  for (const krv::MeshEdge& edge : adjacency.edges) {
    ASSERT_EQ(edge.uses.size(), 2u);
    // In a closed, consistently wound mesh, each edge is used once in each direction.
    EXPECT_NE(edge.uses[0].forward, edge.uses[1].forward);
    for (const krv::EdgeUse& use : edge.uses) {
      // The triangle really runs along the edge that way.
      const int32_t* t = &mesh->positions.triangles[3 * size_t(use.triangle)];
      bool found = false;
      for (int k = 0; k < 3; ++k) {
        // Walks the triangle's sides k to k + 1, the direction that `forward` is measured against.
        const int32_t from = t[k], to = t[(k + 1) % 3];
        if (use.forward ? (from == edge.v0 && to == edge.v1) : (from == edge.v1 && to == edge.v0)) found = true;
      }
      EXPECT_TRUE(found);
    }
  }
  // In a closed mesh every side of every triangle maps to an edge and to a neighbour other than
  // the triangle itself, so no entry is -1.
  for (size_t t = 0; t < 4; ++t) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(adjacency.triangleEdges[t][size_t(k)], 0);
      EXPECT_NE(adjacency.neighbours[t][size_t(k)], int32_t(t));
      EXPECT_GE(adjacency.neighbours[t][size_t(k)], 0);
    }
  }
  // An open quad: the outline edges have one use and no neighbour.
  auto quad = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3}, {0, 0}, 1);
  // buildAdjacency can also be called directly, without going through process.
  quad->buildAdjacency();
  // Four outline edges plus the diagonal 1 to 2 make five.
  EXPECT_EQ(quad->adjacency->edges.size(), 5u);
  EXPECT_EQ(quad->adjacency->neighbours[0][1], 1);  // side 1 -> 2 is shared
  // Side 0 runs from position 0 to 1, on the outline, so it has no neighbour.
  EXPECT_EQ(quad->adjacency->neighbours[0][0], -1);
}

TEST(MeshProcessing, ValidateNamesWhatIsWrong) {
  struct Case {
    const char* name;
    void (*spoil)(RobustMesh&);
  };
  const Case cases[] = {
      {"position index", [](RobustMesh& m) { m.positions.triangles[2] = 3; }},
      {"negative index", [](RobustMesh& m) { m.positions.triangles[0] = -1; }},
      {"normal triangle count", [](RobustMesh& m) { m.normals.values = {{0, 0, 1}}; m.normals.triangles = {0, 0, 0, 0, 0, 0}; }},
      {"texture index", [](RobustMesh& m) { m.texCoords[3].values = {{0, 0}}; m.texCoords[3].triangles = {0, 0, 1}; }},
      {"material list", [](RobustMesh& m) { m.materials.push_back(0); }},
      {"channel count", [](RobustMesh& m) { m.texCoordChannelCount = 9; }},
      {"partial triangle", [](RobustMesh& m) { m.positions.triangles.push_back(0); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a valid one-triangle mesh and spoils exactly one thing, so a non-empty
    // result can only come from that one change.
    auto mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0}, 1);
    EXPECT_TRUE(mesh->validate().empty());
    c.spoil(*mesh);
    EXPECT_FALSE(mesh->validate().empty()) << c.name;
  }
}

// --- Culling -----------------------------------------------------------------------------------

TEST(MeshRender, PiecesAreCulledOneByOneAndQueuedWithTheirDepth) {
  // Slot 0 in front of the camera, slot 1 behind it, slot 2 in front but
  // without a scene material.
  auto mesh = makeMesh({{0, 0, 5}, {1, 0, 5}, {0, 1, 6}, {0, 0, -5}, {1, 0, -5}, {0, 1, -5}, {0, 0, 8}, {1, 0, 8}, {0, 1, 8}},
                       {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}, 3);
  MeshPrimitive primitive(std::move(mesh));
  primitive.rebuild(false, 0);
  // Slot 0 uses scene material 1 and slot 1 uses scene material 0. Slot 2 has no entry, so it is
  // never queued.
  primitive.materialIndices = {1, 0};
  ASSERT_EQ(primitive.pieces().size(), 3u);

  // The camera sits at the origin and looks along +z, with near 1 and far 100, so z = -5 is behind
  // it.
  const Camera camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 100.0f, 1.0f, 1.0f);
  // Two buckets, one per scene material; the element's bucket is the index of its scene material.
  RetainedModeData buckets(nullptr, 2);
  primitive.render(camera, Matrix44(), buckets, 8);
  // Slot 1 is culled, so bucket 0 stays empty.
  EXPECT_TRUE(buckets.buckets[0].empty());
  ASSERT_EQ(buckets.buckets[1].size(), 1u);
  const RetainedModeData::Entry& entry = buckets.buckets[1].front();
  // The flags given to render are passed on to the entry unchanged.
  EXPECT_EQ(entry.flags, 8);
  // The depth 5 is the nearest z among slot 0's corners.
  EXPECT_FLOAT_EQ(entry.element->depth, 5.0f);
  auto* sub = dynamic_cast<MeshPrimitive::RenderSubMesh*>(entry.element.get());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->owner(), &primitive);
  // The element refers to its piece by index in the owner's piece list.
  EXPECT_EQ(primitive.pieces()[sub->piece()].materialSlot, 0);

  // Moved by the matrix: the depth follows.
  RetainedModeData moved(nullptr, 2);
  Matrix44 shift;
  // The shift moves slot 0 to z = 15 to 16 and slot 1 to z = 5, in front of the camera.
  shift.translation(0, 0, 10);
  primitive.render(camera, shift, moved, 0);
  ASSERT_EQ(moved.buckets[1].size(), 1u);
  EXPECT_FLOAT_EQ(moved.buckets[1].front().element->depth, 15.0f);
  ASSERT_EQ(moved.buckets[0].size(), 1u) << "the piece behind comes into view";
}

TEST(MeshRender, ElementOfAPieceThatWentAwayDrawsNothing) {
  MeshPrimitive primitive(makeMesh({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {0, 1, 2}, {0}, 1));
  primitive.rebuild(false, 0);
  // Piece index 4 of a primitive with one piece, so the element refers to no piece.
  MeshPrimitive::RenderSubMesh stale(&primitive, 4);
  EXPECT_FALSE(stale.bindPositions());
  EXPECT_FALSE(stale.bindColours());
  EXPECT_FALSE(stale.bindTexCoords(0));
  stale.draw(0);  // no piece 4: nothing to draw, no crash
}

}  // namespace
