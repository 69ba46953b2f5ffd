// The object reader on real files: the third-party samples in the shared
// fixtures, counted independently, and the show's own objects as the content
// writer makes them, read back value for value.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "content/LwoWriter.h"
#include "content/Objects.h"
#include "lightwave/Tessellator.h"
#include "tests/lightwave/LwoTestSupport.h"
#include "tests/support/CannotRun.h"

namespace {

using namespace lwtest;
namespace fs = std::filesystem;

// Collects every regular file under the fixtures' lightwave folder that ends in .lwo or is named
// formatDetection. The list is sorted so the tests always visit files in the same order. A missing
// folder gives an empty list, which the tests turn into a skip.
std::vector<fs::path> fixtureObjects() {
  std::vector<fs::path> files;
  const fs::path root = fs::path(KRV_FIXTURES_DIR) / "lightwave";
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".lwo" || name == "formatDetection") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Copies the bytes in memory order, so the first byte of the result is r whatever the host's
// endianness.
uint32_t packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t bytes[4] = {r, g, b, a};
  uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

// Clamps to [0, 1], then truncates c * 255: 0.5 gives 127, 0.25 gives 63, anything at or above 1
// gives 255, and anything at or below 0 gives 0.
uint8_t channelByte(float c) { return c <= 0.0f ? 0 : c >= 1.0f ? 255 : uint8_t(c * 255.0f); }

// The independent counter decides first whether each fixture is well formed. A malformed file must
// fail with a known reader message. An LWOB file must read without a mesh. An LWO2 file must give
// a valid mesh whose points and triangles match the count.
TEST(LwoFixtures, EveryObjectLoadsOrFailsWithAReaderError) {
  const std::vector<fs::path> files = fixtureObjects();
  if (files.empty()) KRV_SKIP_WITHOUT_FIXTURES(std::string(KRV_FIXTURES_DIR) + "/lightwave");
  int lwo2 = 0, lwob = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> bytes = readAll(path.string());
    Counted counted;
    std::string why;
    const bool wellFormed = countObject(bytes, counted, why);
    Outcome o = readBytes(bytes, path.filename().string());

    if (!wellFormed) {
      // The empty file of the samples.
      EXPECT_TRUE(o.failed) << why;
      // The error is the reader's last logged message, which must be one of the messages
      // isReaderError lists.
      EXPECT_TRUE(isReaderError(o.error)) << o.error;
      continue;
    }
    if (counted.formType == "LWOB") {
      ++lwob;
      EXPECT_FALSE(o.failed) << o.error;
      EXPECT_EQ(o.type, LW::FormType::kLWOB);
      // LWOB is recognised, but no mesh is built from its bytes or through the file-loading path.
      EXPECT_EQ(o.mesh, nullptr);
      EXPECT_EQ(LW::loadRobustMesh(path.string()), nullptr);
      continue;
    }
    ASSERT_EQ(counted.formType, "LWO2");
    ++lwo2;
    ASSERT_FALSE(o.failed) << o.error;
    ASSERT_NE(o.mesh, nullptr);
    // Both the object's point list and the mesh positions must equal the PNTS total summed over
    // every layer.
    EXPECT_EQ(o.object.points.size(), counted.points);
    EXPECT_EQ(o.mesh->positions.values.size(), counted.points);
    EXPECT_EQ(o.mesh->validate(), "");

    // Each face polygon gave its triangles in order: a triangle one (none
    // when two corners are equal), a simple polygon of n corners n - 2, or
    // none when the tessellator refused it.
    size_t faceIndex = 0, triangles = 0;
    int skipped = 0;
    // Per-face counts are compared only when the reader reports exactly one count for each counted
    // FACE polygon.
    if (o.object.polygonTriangleCount.size() == counted.faces.size()) {
      for (; faceIndex < counted.faces.size(); ++faceIndex) {
        const auto& face = counted.faces[faceIndex];
        const int32_t got = o.object.polygonTriangleCount[faceIndex];
        if (face.size() == 3) {
          // A triangle with a repeated corner, for example (3, 3, 7), must give no triangle and
          // counts as skipped.
          const bool degenerate = face[0] == face[1] || face[1] == face[2] || face[0] == face[2];
          EXPECT_EQ(got, degenerate ? 0 : 1) << "polygon " << faceIndex;
          skipped += degenerate;
        } else if (face.size() > 3) {
          // A face of n > 3 corners is either refused (0) or gives n - 2 triangles; a pentagon
          // gives 3.
          if (got == 0) ++skipped;
          else EXPECT_EQ(got, int32_t(face.size()) - 2) << "polygon " << faceIndex;
        }
        // With faces of 3, 4 and 5 corners and none refused, the sum reaches 1 + 2 + 3 = 6, which
        // must equal the mesh's triangle count.
        triangles += size_t(got);
      }
      EXPECT_EQ(o.object.skippedPolygons, skipped);
      EXPECT_EQ(o.mesh->triangleCount(), triangles);
    } else {
      // Polygons of other kinds (patches) give no triangles.
      EXPECT_TRUE(counted.faces.empty());
      EXPECT_EQ(o.mesh->triangleCount(), 0u);
    }
    // The file-reading road gives the same mesh.
    const auto fromFile = LW::loadRobustMesh(path.string());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->positions.triangles, o.mesh->positions.triangles);
  }
  // Both counters must be non-zero, so the fixture set has to hold at least one file of each form.
  EXPECT_GT(lwo2, 0);
  EXPECT_GT(lwob, 0);
}

TEST(LwoFixtures, ABridgedPolygonNeedsANewVertexAndIsSkipped) {
  // Its one polygon walks a bridge edge twice, so a point comes back inside
  // the first contour: the tessellator would have to merge it.
  const fs::path file = fs::path(KRV_FIXTURES_DIR) / "lightwave/assimp/test/models/LWO/LWO2/concave_polygon.lwo";
  if (!fs::exists(file)) KRV_SKIP_WITHOUT_FIXTURES(file.string());
  // The capture gathers the reader's messages while this test runs.
  LogCapture log;
  Outcome o = readBytes(readAll(file.string()), "concave_polygon.lwo");
  ASSERT_FALSE(o.failed) << o.error;
  EXPECT_EQ(o.object.skippedPolygons, 1);
  EXPECT_EQ(o.mesh->triangleCount(), 0u);
}

// The vector area of a closed outline (Newell), which any triangulation of
// it with the outline's winding adds up to, whatever its diagonals.
Vector3 outlineArea(const std::vector<Vector3>& p, const std::vector<uint32_t>& outline) {
  Vector3 n;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vector3& a = p[outline[i]];
    // The modulo joins the last corner back to the first, so the outline is closed.
    const Vector3& b = p[outline[(i + 1) % outline.size()]];
    // Half the cross product of each pair of consecutive corners; summed around the loop, the
    // terms depending on the origin cancel.
    n += Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x} * 0.5f;
  }
  return n;
}

Vector3 trianglesArea(const std::vector<Vector3>& p, const std::vector<int32_t>& t) {
  Vector3 n;
  // Only whole triples are counted: the i + 2 < t.size() bound ignores a trailing partial one.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vector3 a = p[size_t(t[i])], b = p[size_t(t[i + 1])], c = p[size_t(t[i + 2])];
    const Vector3 u = b - a, v = c - a;
    n += Vector3{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x} * 0.5f;
  }
  return n;
}

TEST(LwoFixtures, ConvexFansAndGLUCoverPolygonsAlike) {
  const std::vector<fs::path> files = fixtureObjects();
  if (files.empty()) KRV_SKIP_WITHOUT_FIXTURES(std::string(KRV_FIXTURES_DIR) + "/lightwave");
  size_t compared = 0;
  for (const fs::path& path : files) {
    const std::vector<uint8_t> bytes = readAll(path.string());
    Counted counted;
    std::string why;
    // Multi-layer files are skipped, since the counter records FACE indices without their layer.
    if (!countObject(bytes, counted, why) || counted.formType != "LWO2" || counted.layers > 1) continue;
    Outcome o = readBytes(bytes, path.filename().string());
    ASSERT_FALSE(o.failed) << path << ": " << o.error;
    const std::vector<Vector3>& points = o.object.points;
    LW::Tessellator fan, glu;
    // The second tessellator has the convex fan turned off, so every polygon goes through both
    // routes.
    glu.setConvexFan(false);
    for (const auto& face : counted.faces) {
      // Triangles are skipped, since a triangle can be split in only one way.
      if (face.size() < 4) continue;
      std::vector<int32_t> a, b;
      const bool fanOk = fan.tessellate(points, face.data(), uint32_t(face.size()), a);
      const bool gluOk = glu.tessellate(points, face.data(), uint32_t(face.size()), b);
      // Both routes must accept or refuse the same polygons, and an accepted polygon must give the
      // same triangle count on both.
      ASSERT_EQ(fanOk, gluOk) << path;
      if (!fanOk) continue;
      ASSERT_EQ(a.size(), b.size()) << path;
      const Vector3 outline = outlineArea(points, face);
      // The tolerance scales with the size of the outline's area and is floored at 1e-6, so a
      // zero-area outline still gets a positive bound. An area of 2 allows a difference of 0.002.
      const float scale = std::max(1e-6f, outline.length());
      for (const std::vector<int32_t>* t : {&a, &b}) {
        const Vector3 d = trianglesArea(points, *t) - outline;
        EXPECT_LT(d.length(), 1e-3f * scale) << path;
      }
      ++compared;
    }
  }
  // More than 100 polygons must be compared, so the test cannot pass on an almost empty fixture
  // set.
  EXPECT_GT(compared, 100u);
}

// --- Our own objects --------------------------------------------------------------------

void expectReadsBackAsWritten(const content::LwoObject& written, const std::string& name) {
  // A context of its own collects the surfaces, so they can be checked against the written ones in
  // order.
  LW::ImportContext context;
  Outcome o = readBytes(content::writeLwo(written), context, name);
  ASSERT_FALSE(o.failed) << o.error;
  ASSERT_NE(o.mesh, nullptr);
  const krv::RobustMesh& mesh = *o.mesh;

  ASSERT_EQ(mesh.positions.values.size(), written.points.size());
  // Positions are compared exactly, with no tolerance.
  for (size_t i = 0; i < written.points.size(); ++i) EXPECT_EQ(mesh.positions.values[i], written.points[i]) << i;

  // Our objects are all triangles: one mesh triangle per polygon, same
  // corners, the polygon's surface as material slot.
  ASSERT_EQ(mesh.triangleCount(), written.polygons.size());
  EXPECT_EQ(mesh.materialCount, written.surfaces.size());
  for (size_t t = 0; t < written.polygons.size(); ++t) {
    const content::LwoPolygon& p = written.polygons[t];
    ASSERT_EQ(p.points.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.positions.triangles[t * 3 + size_t(k)], int32_t(p.points[size_t(k)]));
    // The material of triangle t is the surface index of polygon t.
    EXPECT_EQ(mesh.materials[t], p.surface);
  }

  // Surfaces, keyed by object and name.
  ASSERT_EQ(context.surfaces.size(), written.surfaces.size());
  for (size_t s = 0; s < written.surfaces.size(); ++s) {
    const content::LwoSurface& ws = written.surfaces[s];
    const LW::Surface& rs = *context.surfaces[s].surface;
    // Each surface name is prefixed with the object's name and "::", as in "textured.lwo::Skin".
    EXPECT_EQ(rs.name, name + "::" + ws.name);
    EXPECT_EQ(rs.colour, ws.colour);
    EXPECT_EQ(rs.diffuse, ws.diffuse);
    EXPECT_EQ(rs.specular, ws.specular);
    EXPECT_EQ(rs.sidedness, ws.sidedness);
    EXPECT_EQ(rs.vertexColourMapName, ws.vertexColourMap);
  }

  // Corner colours: the map's value of each corner's point, or white.
  ASSERT_TRUE(mesh.colours.present());
  for (size_t t = 0; t < written.polygons.size(); ++t) {
    const content::LwoPolygon& p = written.polygons[t];
    const content::LwoSurface& surface = written.surfaces[p.surface];
    const content::LwoColourMap* map = nullptr;
    for (const auto& m : written.colourMaps)
      if (m.name == surface.vertexColourMap) map = &m;
    for (int k = 0; k < 3; ++k) {
      uint32_t expected = packed(255, 255, 255, 255);
      if (map) {
        const Vector4& c = map->rgba[p.points[size_t(k)]];
        // Without alpha in the map, the expected alpha is 255. The Tint value (0, 1, 0, 0.5) gives
        // the bytes 0, 255, 0, 127.
        expected = packed(channelByte(c.x), channelByte(c.y), channelByte(c.z), map->withAlpha ? channelByte(c.w) : 255);
      }
      const int32_t index = mesh.colours.triangles[t * 3 + size_t(k)];
      EXPECT_EQ(mesh.colours.values[size_t(index)], expected) << "triangle " << t << " corner " << k;
    }
  }

  // Texture coordinates of a UV-mapped colour layer: (u, 1 - v).
  bool textured = false;
  for (const auto& s : written.surfaces) textured |= s.colourTexture.has_value();
  // There is one texture channel when any surface has a colour texture, planar ones included, and
  // none otherwise.
  EXPECT_EQ(mesh.texCoordChannelCount, textured ? 1u : 0u);
  for (size_t t = 0; t < written.polygons.size() && textured; ++t) {
    const content::LwoPolygon& p = written.polygons[t];
    const auto& texture = written.surfaces[p.surface].colourTexture;
    // Only UV-projected corners are checked here; planar coordinates are checked in the planar
    // test below.
    if (!texture || texture->projection != content::LwoProjection::UV) continue;
    const content::LwoUvMap* map = nullptr;
    for (const auto& m : written.uvMaps)
      if (m.name == texture->uvMap) map = &m;
    ASSERT_NE(map, nullptr);
    for (int k = 0; k < 3; ++k) {
      const Vector2 uv = map->uv[p.points[size_t(k)]];
      const Vector2 got = mesh.texCoords[0].values[size_t(mesh.texCoords[0].triangles[t * 3 + size_t(k)])];
      EXPECT_EQ(got.u, uv.u);
      // v is flipped, so a written (0.5, 0.25) reads back as (0.5, 0.75).
      EXPECT_EQ(got.v, 1.0f - uv.v);
    }
  }
}

TEST(LwoOwnObjects, EveryShowObjectReadsBackAsWritten) {
  for (const content::ObjectEntry& entry : content::objectEntries()) {
    SCOPED_TRACE(entry.path);
    // The entry's path is also the name passed to the reader, so it becomes the prefix of the
    // surface names.
    expectReadsBackAsWritten(entry.build(), entry.path);
  }
}

// A writer object with UV-mapped and planar colour textures and an RGBA map.
content::LwoObject texturedObject() {
  content::LwoObject o;
  // Points 0 to 3 form the unit square in z = 0, which the two Skin triangles cover. Point 4, at
  // (0, 0, 1), is used only by the Floor triangle.
  o.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  o.polygons = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}, {{0, 1, 4}, 1}};
  content::LwoSurface uv;
  uv.name = "Skin";
  uv.colour = {0.25f, 0.5f, 0.75f};
  uv.diffuse = 0.8f;
  uv.specular = 0.3f;
  uv.sidedness = 3;
  uv.vertexColourMap = "Tint";
  uv.colourTexture = content::LwoImageMap{"pics/skin.png", content::LwoProjection::UV, content::LwoAxis::Z, {0, 0, 0},
                                          {1, 1, 1}, "Texture"};
  content::LwoSurface planar;
  planar.name = "Floor";
  planar.colourTexture = content::LwoImageMap{"pics/floor.png", content::LwoProjection::Planar, content::LwoAxis::Z,
                                              {0, 0, 0}, {2, 2, 2}, ""};
  o.surfaces = {uv, planar};
  // One UV per point, indexed by point number, with (0.5, 0.25) at point 4.
  o.uvMaps = {{"Texture", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.25f}}}};
  // Points 1 and 2 have alpha 0.5 and 0.25, so the Skin corners there read back as alpha bytes 127
  // and 63 when alpha is kept.
  o.colourMaps = {{"Tint", true, {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.25f}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}}}};
  return o;
}

TEST(LwoOwnObjects, TexturedObjectReadsBackAsWritten) {
  expectReadsBackAsWritten(texturedObject(), "textured.lwo");
}

TEST(LwoOwnObjects, PlanarLayerOfTheWriterMapsAlongZ) {
  LW::ImportContext context;
  Outcome o = readBytes(content::writeLwo(texturedObject()), context, "textured.lwo");
  ASSERT_FALSE(o.failed) << o.error;
  // Surface 1 is Floor, the planar one.
  const LW::Surface& floor = *context.surfaces[1].surface;
  ASSERT_EQ(floor.colourLayers.size(), 1u);
  const LW::TextureLayer& layer = *floor.colourLayers[0];
  EXPECT_EQ(layer.projection, LW::kProjectionPlanar);
  EXPECT_EQ(layer.axis, LW::kAxisZ);
  EXPECT_EQ(layer.imageFileName, "pics/floor.png");
  EXPECT_EQ(layer.size, (Vector3{2, 2, 2}));
  // Triangle 2 (0, 1, 4): s = x / 2 + 0.5, t = 0.5 - y / 2.
  const krv::RobustMesh& mesh = *o.mesh;
  // Point 0 gives (0.5, 0.5), point 1 at x = 1 gives (1, 0.5), and point 4 gives (0.5, 0.5),
  // because its only non-zero coordinate is z, the projection axis.
  const Vector2 expected[3] = {{0.5f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}};
  for (int k = 0; k < 3; ++k) {
    // The corners of triangle 2 start at index 6 of the triangle index list.
    const Vector2 got = mesh.texCoords[0].values[size_t(mesh.texCoords[0].triangles[6 + size_t(k)])];
    EXPECT_FLOAT_EQ(got.u, expected[k].u);
    EXPECT_FLOAT_EQ(got.v, expected[k].v);
  }
}

}  // namespace
