// The object reader on small hand-made files: primitive reads, polygons and
// their tessellation, surface assignment, surfaces and texture blocks,
// texture projections, the mesh primitive road and file search.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "lightwave/Failure.h"
#include "tests/lightwave/LwoTestSupport.h"

namespace {

using namespace lwtest;

// --- Primitive reads ------------------------------------------------------------------

struct PrimitiveCase {
  // Each case names itself for SCOPED_TRACE, gives its input bytes, one read turned into text so
  // reads of different types share one comparison, the expected text, and the stream position the
  // read must leave behind.
  const char* what;
  std::vector<uint8_t> bytes;
  std::function<std::string(LW::InputStream&)> read;
  std::string expected;
  // The position counts any pad byte a string read skips, and only the bytes a VX actually used.
  // For example, a two-byte VX over four bytes must stop at 2.
  size_t position;  // after the read
};

// Values are big-endian. U4 0x00010203 is 66051, U2 0xABCD is 43981, and F4 0x3FC00000 is 1.5. A
// VX whose first byte is 0xFF takes four bytes and keeps the lower three: 0x011170 is 70000, and
// 0x00FF00 is 65280. Any other first byte gives a two-byte VX, so 0x1234 is 4660.
TEST(LwoInputStream, PrimitiveReads) {
  auto u4 = [](LW::InputStream& in) { return std::to_string(in.readU4()); };
  auto u2 = [](LW::InputStream& in) { return std::to_string(in.readU2()); };
  auto f4 = [](LW::InputStream& in) { return std::to_string(in.readF4()); };
  auto vx = [](LW::InputStream& in) { return std::to_string(in.readVX()); };
  auto s0 = [](LW::InputStream& in) { return in.readS0(); };
  auto id = [](LW::InputStream& in) { return std::string(LW::id4Text(in.readID4()).text); };
  // An S0 takes its terminator plus one pad byte whenever the string and its terminator come to an
  // odd count. So "abc" uses 4 bytes, while "ab" and "" are padded to 4 and 2.
  const PrimitiveCase cases[] = {
      {"U4", {0x00, 0x01, 0x02, 0x03}, u4, "66051", 4},
      {"U2", {0xAB, 0xCD, 0x00}, u2, "43981", 2},
      {"F4", {0x3F, 0xC0, 0x00, 0x00}, f4, "1.500000", 4},
      {"ID4", {'P', 'N', 'T', 'S'}, id, "PNTS", 4},
      {"VX of two bytes", {0x12, 0x34, 0x56, 0x78}, vx, "4660", 2},
      {"VX of four bytes", {0xFF, 0x01, 0x11, 0x70}, vx, "70000", 4},
      {"VX 0xFF00 in four bytes", {0xFF, 0x00, 0xFF, 0x00}, vx, "65280", 4},
      {"S0 of odd length", {'a', 'b', 'c', 0, 'x'}, s0, "abc", 4},
      {"S0 of even length gets a pad", {'a', 'b', 0, 0, 'x'}, s0, "ab", 4},
      {"empty S0 gets a pad", {0, 0, 'x'}, s0, "", 2},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream reads straight from the case's byte vector, which lives in the cases array for
    // the whole loop.
    LW::InputStream in(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(c.read(in), c.expected);
    EXPECT_EQ(in.position(), c.position);
  }
}

// Each input is too short for its read. A U4 gets three bytes. A four-byte VX (marked 0xFF) gets
// three. An S0 never meets its terminator. A U2 gets one byte. Each must stop at the limit rather
// than read past it.
TEST(LwoInputStream, ReadsStopAtTheLimit) {
  const std::vector<std::pair<std::vector<uint8_t>, std::function<void(LW::InputStream&)>>> cases = {
      {{0, 1, 2}, [](LW::InputStream& in) { in.readU4(); }},
      {{0xFF, 0, 1}, [](LW::InputStream& in) { in.readVX(); }},
      {{'a', 'b', 'c'}, [](LW::InputStream& in) { in.readS0(); }},
      {{1}, [](LW::InputStream& in) { in.readU2(); }},
  };
  for (const auto& [bytes, read] : cases) {
    // A fresh capture per case means lastError belongs to that case alone.
    LogCapture log;
    LW::InputStream in(bytes.data(), bytes.size());
    // Read failures are thrown as a bool after the message is logged. Every EXPECT_THROW in this
    // file relies on that.
    EXPECT_THROW(read(in), bool);
    EXPECT_EQ(log.lastError(), "Corrupted IFF length.");
  }
}

// --- Polygons -------------------------------------------------------------------------

// A one-layer object with the points, polygons and one surface "S" on all.
std::vector<uint8_t> object(std::initializer_list<float> xyz, const std::vector<std::vector<uint32_t>>& polygons) {
  // Every polygon is paired with tag 0, so each one carries surface "S".
  std::vector<std::pair<uint32_t, uint16_t>> assign;
  for (uint32_t p = 0; p < polygons.size(); ++p) assign.push_back({p, 0});
  return form("LWO2", {tags({"S"}), layer(), points(xyz), faces(polygons), surfaceTags(assign)}).data;
}

// Sums the triangles' areas from the x and y coordinates only, which is why every PolygonCase area
// is measured in the z = 0 plane.
double area(const krv::RobustMesh& mesh) {
  double total = 0;
  for (uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    // The triangles list holds three indices into values for each triangle, one per corner.
    const Vector3& a = mesh.positions.values[size_t(mesh.positions.triangles[t * 3])];
    const Vector3& b = mesh.positions.values[size_t(mesh.positions.triangles[t * 3 + 1])];
    const Vector3& c = mesh.positions.values[size_t(mesh.positions.triangles[t * 3 + 2])];
    // Half the absolute 2D cross product. For corners (0,0), (4,0), (4,4) that is |4·4 − 0·4| / 2
    // = 8, the first case's area.
    total += std::fabs(double((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x))) / 2.0;
  }
  return total;
}

struct PolygonCase {
  const char* what;
  std::vector<std::vector<uint32_t>> polygons;
  // The expected triangle count after tessellation. Skipped polygons and lines add none.
  uint32_t triangles;
  double area;          // of all triangles, in the z = 0 plane
  // A warning is checked only when this fragment is non-empty.
  std::string warning;  // a log fragment, or ""
};

TEST(LwoPolygons, Triangulation) {
  // Two squares side by side (0-3, 4-7), a small square inside the first
  // (8-11), and a spare point 12.
  const auto xyz = {0.f, 0.f, 0.f, 4.f, 0.f, 0.f, 4.f, 4.f, 0.f, 0.f, 4.f, 0.f,      //
                    5.f, 0.f, 0.f, 6.f, 0.f, 0.f, 6.f, 1.f, 0.f, 5.f, 1.f, 0.f,      //
                    1.f, 1.f, 0.f, 1.f, 3.f, 0.f, 3.f, 3.f, 0.f, 3.f, 1.f, 0.f, 9.f, 9.f, 0.f};
  // Worked areas. The 4×4 quad gives 16. Two contours give that square plus the half-unit triangle
  // (5,0), (6,0), (6,1): 16.5, from 2 + 1 triangles. The 2×2 inner square cut out of the 4×4
  // leaves 12, needing 8 triangles around the hole. Corners 0, 2, 1, 3 make edges that cross, so
  // no tessellation is accepted.
  const PolygonCase cases[] = {
      {"a triangle stays as written", {{0, 1, 2}}, 1, 8.0, ""},
      {"a quad gives two triangles", {{0, 1, 2, 3}}, 2, 16.0, ""},
      {"a triangle with a repeated point is skipped", {{4, 4, 5}}, 0, 0.0,
       "** Warning: 1 polygons were skipped because they couldn't be properly triangulated."},
      {"two points are a line", {{0, 1}, {0, 1, 2}}, 1, 8.0, "** Warning: Lines are not supported (1 lines were skipped)."},
      {"two contours, each closed by its first point", {{0, 1, 2, 3, 0, 4, 5, 6, 4}}, 3, 16.5, ""},
      {"a contour inside another is a hole", {{0, 1, 2, 3, 0, 8, 9, 10, 11, 8}}, 8, 12.0, ""},
      {"crossing edges fail", {{0, 2, 1, 3}}, 0, 0.0,
       "** Warning: 1 polygons were skipped because they couldn't be properly triangulated."},
  };
  for (const PolygonCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own capture, so a warning found in the log came from that case's read.
    LogCapture log;
    Outcome o = readBytes(object(xyz, c.polygons));
    ASSERT_FALSE(o.failed) << o.error;
    EXPECT_EQ(o.mesh->triangleCount(), c.triangles);
    EXPECT_NEAR(area(*o.mesh), c.area, 1e-6);
    if (!c.warning.empty()) {
      EXPECT_TRUE(log.contains(c.warning)) << log.text();
    }
  }
  // File order of a triangle's corners is kept.
  Outcome o = readBytes(object(xyz, {{2, 0, 1}}));
  // Position indices equal the file's point numbers here, so the expected list shows the corners
  // in written order, neither rotated nor re-sorted.
  EXPECT_EQ(o.mesh->positions.triangles, (std::vector<int32_t>{2, 0, 1}));
}

TEST(LwoPolygons, TagsOfSkippedPolygonsChangeNothing) {
  // Polygon 0 repeats point 0 and is dropped. The first PTAG gives polygon 1 tag 0. The second
  // gives polygon 0 tag 1, and gives it twice.
  const auto bytes = form("LWO2", {tags({"A", "B"}), layer(), points({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                   faces({{0, 0, 1}, {0, 1, 2}}), surfaceTags({{1, 0}}),
                                   surfaceTags({{0, 1}, {0, 1}})})
                         .data;
  Outcome o = readBytes(bytes);
  ASSERT_FALSE(o.failed) << o.error;
  ASSERT_EQ(o.object.triangles.size(), 1u);
  // Only polygon 1 survives, so its tag 0 is the only one in use. Tag 1 stays unused because only
  // the dropped polygon wore it, and the duplicate entry raises no error.
  EXPECT_EQ(o.object.triangles[0].tag, 0);
  EXPECT_TRUE(o.object.tagEntries[0].used);
  EXPECT_FALSE(o.object.tagEntries[1].used);
}

TEST(LwoPolygons, PatchesAreSkippedButTheirTagsAccepted) {
  Bytes patches;
  // A patch polygon of four corners, written in the same layout as a face.
  patches.id("PTCH").u2(4).u2(0).u2(1).u2(2).u2(3);
  const auto bytes = form("LWO2", {tags({"A"}), layer(), points({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
                                   chunk("POLS", patches), surfaceTags({{0, 0}})})
                         .data;
  // The PTAG for polygon 0 must pass the polygon index check even though the patch makes no
  // triangles.
  Outcome o = readBytes(bytes);
  ASSERT_FALSE(o.failed) << o.error;
  EXPECT_EQ(o.mesh->triangleCount(), 0u);
}

TEST(LwoPolygons, UnknownChunksAreSkippedExactlyAndTraced) {
  std::vector<std::string> lines;
  // The sink lambda captures nothing. It reaches this test's vector through this static pointer,
  // which is reset on each run.
  static std::vector<std::string>* sink = nullptr;
  sink = &lines;
  const LW::TraceSink previous = LW::setTraceSink([](const char* line) { sink->push_back(line); });
  Bytes odd;
  odd.u1(1).u1(2).u1(3);  // an odd length, no pad byte
  // BBOX comes first, so if the skip over its odd length were off by a byte, every later chunk
  // would be misread.
  const auto bytes = form("LWO2", {chunk("BBOX", odd), tags({"S"}), layer(), points({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                   faces({{0, 1, 2}})})
                         .data;
  Outcome o = readBytes(bytes);
  // The previous sink is restored before any ASSERT can return early, so no later trace is pushed
  // through a pointer to this dead vector.
  LW::setTraceSink(previous);
  ASSERT_FALSE(o.failed) << o.error;
  EXPECT_EQ(o.mesh->triangleCount(), 1u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Unknown hunk: BBOX"), lines.end());
}

// --- Surfaces -------------------------------------------------------------------------

// An object of one triangle tagged "S", with the surface chunks given.
std::vector<uint8_t> withSurface(const std::vector<Bytes>& surfaceChunks, std::initializer_list<Bytes> before = {}) {
  // Chunks in `before` follow the form type directly and precede the geometry. The surface chunks
  // go last, after the PTAG that gives the triangle tag 0.
  Bytes body;
  body.id("LWO2");
  for (const Bytes& b : before) body.add(b);
  body.add(tags({"S"})).add(layer()).add(points({0, 0, 0, 1, 0, 0, 0, 1, 0})).add(faces({{0, 1, 2}}));
  body.add(surfaceTags({{0, 0}}));
  for (const Bytes& s : surfaceChunks) body.add(s);
  return chunk("FORM", body).data;
}

Bytes surf(const std::string& name, std::initializer_list<Bytes> subs) {
  Bytes b;
  // A SURF body is the surface name, then its source name (left empty here), then the sub-chunks.
  b.s0(name).s0("");
  for (const Bytes& s : subs) b.add(s);
  return chunk("SURF", b);
}

Bytes value(const char* id, float v) {
  Bytes b;
  // A scalar sub-chunk is its float followed by a VX envelope index of 0.
  b.f4(v).vx(0);
  return sub(id, b);
}

TEST(LwoSurfaces, SubChunksSetTheirFields) {
  Bytes colour;
  colour.f3(0.1f, 0.2f, 0.3f).vx(0);
  Bytes sman, rfop, side;
  sman.f4(1.5f);
  rfop.u2(2);
  side.u2(3);
  LW::ImportContext context;
  // The file name given to readBytes becomes the prefix of every surface name, as "o.lwo::S"
  // shows.
  Outcome o = readBytes(withSurface({surf("S", {sub("COLR", colour), value("DIFF", 0.9f), value("LUMI", 0.1f),
                                                 value("SPEC", 0.2f), value("REFL", 0.3f), value("TRAN", 0.4f),
                                                 value("TRNL", 0.5f), value("SHRP", 0.6f), value("BUMP", 0.7f),
                                                 value("ADTR", 0.8f), value("GLOS", 0.4f), sub("SMAN", sman),
                                                 sub("RFOP", rfop), sub("SIDE", side)})}),
                        context, "o.lwo");
  ASSERT_FALSE(o.failed) << o.error;
  ASSERT_EQ(context.surfaces.size(), 1u);
  const LW::Surface& s = *context.surfaces[0].surface;
  EXPECT_TRUE(context.surfaces[0].used);
  EXPECT_EQ(s.name, "o.lwo::S");
  EXPECT_EQ(s.colour, (Vector3{0.1f, 0.2f, 0.3f}));
  EXPECT_FLOAT_EQ(s.diffuse, 0.9f);
  EXPECT_FLOAT_EQ(s.luminosity, 0.1f);
  EXPECT_FLOAT_EQ(s.specular, 0.2f);
  EXPECT_FLOAT_EQ(s.reflection, 0.3f);
  EXPECT_FLOAT_EQ(s.transparency, 0.4f);
  EXPECT_FLOAT_EQ(s.translucency, 0.5f);
  EXPECT_FLOAT_EQ(s.sharpness, 0.6f);
  EXPECT_FLOAT_EQ(s.bump, 0.7f);
  EXPECT_FLOAT_EQ(s.additiveTransparency, 0.8f);
  EXPECT_FLOAT_EQ(s.glossinessExponent, 64.0f);  // 2^(10 x 0.4 + 2)
  EXPECT_FLOAT_EQ(s.smoothingAngle, 1.5f);
  EXPECT_EQ(s.reflectionOptions, 2);
  EXPECT_EQ(s.sidedness, 3);
}

// Only tag "S" exists, so the SURF chunk for "Other" fills no surface. The context holds one
// surface, its diffuse stays 0, and the log still lists "Other" with its empty source.
TEST(LwoSurfaces, ASurfaceWithoutATagIsSkipped) {
  LW::ImportContext context;
  LogCapture log;
  Outcome o = readBytes(withSurface({surf("Other", {value("DIFF", 0.5f)})}), context, "o.lwo");
  ASSERT_FALSE(o.failed) << o.error;
  ASSERT_EQ(context.surfaces.size(), 1u);
  EXPECT_EQ(context.surfaces[0].surface->diffuse, 0.0f);
  EXPECT_TRUE(log.contains("Surface : o.lwo::Other ( source : )")) << log.text();
}

// Surfaces are keyed by file name and tag. A second read of "o.lwo" reuses its surface, while
// "p.lwo" adds a second one after the first.
TEST(LwoSurfaces, AnObjectReadTwiceIntoOneContextMakesItsSurfacesOnce) {
  LW::ImportContext context;
  const auto bytes = withSurface({surf("S", {value("DIFF", 0.5f)})});
  ASSERT_FALSE(readBytes(bytes, context, "o.lwo").failed);
  ASSERT_FALSE(readBytes(bytes, context, "o.lwo").failed);
  EXPECT_EQ(context.surfaces.size(), 1u);
  ASSERT_FALSE(readBytes(bytes, context, "p.lwo").failed);
  EXPECT_EQ(context.surfaceNames, (std::vector<std::string>{"o.lwo::S", "p.lwo::S"}));
}

// A layer chunk: number, flags (bit 0 hidden), pivot, name and, when not
// negative, the parent layer's number.
Bytes layerChunk(uint16_t number, uint16_t flags, const Vector3& pivot, const std::string& name, int parent) {
  Bytes b;
  b.u2(number).u2(flags).f3(pivot.x, pivot.y, pivot.z).s0(name);
  // The parent number is an optional trailing U2. Leaving it out is how a layer without a parent
  // is written.
  if (parent >= 0) b.u2(uint16_t(parent));
  return chunk("LAYR", b);
}

// Layer 1 gives object points 0 to 2. Hidden layer 2 adds nothing. Layer 3's four points become 3
// to 6, so its quad (0, 1, 3, 2) is read as corners 3, 4, 6, 5 and makes two of the three
// triangles. The hidden layer's PTAG names its polygon 1 without raising an index error.
TEST(LwoLayers, EveryVisibleLayerJoinsTheMeshWhereTheFilePutsIt) {
  // Layer 1, a hidden layer 2 and layer 3 (turning about (5, 5, 5), child of
  // 1), each numbering its points from 0; each polygon tagged.
  Bytes body;
  body.id("LWO2").add(tags({"S"}));
  body.add(layerChunk(1, 0, {0, 0, 0}, "base", -1)).add(points({0, 0, 0, 1, 0, 0, 0, 1, 0})).add(faces({{0, 1, 2}}));
  body.add(surfaceTags({{0, 0}}));
  body.add(layerChunk(2, 1, {0, 0, 0}, "hidden", 1)).add(points({9, 9, 9, 8, 9, 9, 9, 8, 9, 7, 7, 7}));
  body.add(faces({{0, 1, 2}, {1, 2, 3}})).add(surfaceTags({{1, 0}}));
  body.add(layerChunk(3, 0, {5, 5, 5}, "top", 1)).add(points({0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}));
  body.add(faces({{0, 1, 3, 2}})).add(surfaceTags({{0, 0}}));
  LogCapture log;
  Outcome o = readBytes(chunk("FORM", body).data);
  ASSERT_FALSE(o.failed) << o.error;
  const LW::ObjectData& object = o.object;
  ASSERT_EQ(object.points.size(), 7u) << "the hidden layer's points are skipped";
  EXPECT_EQ(object.points[3], (Vector3{0, 0, 1})) << "a pivot is not added to the points";
  EXPECT_EQ(object.points[6], (Vector3{1, 1, 1}));
  ASSERT_EQ(object.triangles.size(), 3u);
  std::set<int32_t> top;
  for (const LW::Triangle& t : object.triangles)
    for (int32_t p : t.points) top.insert(p);
  // All seven object points appear as corners, which shows that layer 3's local indices were
  // shifted past layer 1's three points.
  EXPECT_EQ(top, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(o.mesh->triangleCount(), 3u);
  for (const LW::Triangle& t : object.triangles) EXPECT_EQ(t.tag, 0);

  ASSERT_EQ(object.layers.size(), 3u);
  EXPECT_EQ(object.layerCount, 3);
  const struct {
    int number;
    const char* name;
    int parent;
    bool hidden;
    Vector3 pivot;
  } want[] = {{1, "base", -1, false, {0, 0, 0}}, {2, "hidden", 1, true, {0, 0, 0}}, {3, "top", 1, false, {5, 5, 5}}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(object.layers[i].number, want[i].number);
    EXPECT_EQ(object.layers[i].name, want[i].name);
    EXPECT_EQ(object.layers[i].parent, want[i].parent);
    EXPECT_EQ(object.layers[i].hidden, want[i].hidden);
    EXPECT_EQ(object.layers[i].pivot, want[i].pivot);
  }
  // These are the per-layer counts of what was read.
  EXPECT_EQ(object.layers[0].points, 3u);
  EXPECT_EQ(object.layers[2].points, 4u);
  EXPECT_EQ(object.layers[2].polygons, 1u);
  EXPECT_EQ(object.layers[1].points, 0u) << "nothing of a hidden layer is read";
  EXPECT_TRUE(log.contains("3 layers.")) << log.text();
  EXPECT_TRUE(log.contains("Layer 2 'hidden' (hidden, skipped)")) << log.text();
}

TEST(LwoLayers, PointIndicesCountWithinTheirLayer) {
  // The second layer has two points: index 2 is past them, though the
  // object has five.
  Bytes body;
  // Each layer numbers its points from 0, so a polygon in the second layer may only name indices 0
  // and 1.
  body.id("LWO2").add(layerChunk(0, 0, {0, 0, 0}, "", -1)).add(points({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  body.add(layerChunk(1, 0, {0, 0, 0}, "", -1)).add(points({0, 0, 1, 1, 0, 1})).add(faces({{0, 1, 2}}));
  Outcome o = readBytes(chunk("FORM", body).data);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.error, "Point index 2 is past the 2 points.");
}

Bytes rgbMap(const char* type, const std::string& name, int dimension,
             const std::vector<std::pair<uint32_t, std::vector<float>>>& entries) {
  Bytes b;
  // The dimension is written as given, with no check against how many values each entry carries.
  b.id(type).u2(uint16_t(dimension)).s0(name);
  for (const auto& [point, values] : entries) {
    b.vx(point);
    for (float v : values) b.f4(v);
  }
  return chunk("VMAP", b);
}

Bytes vcol(float intensity, const char* type, const std::string& name) {
  Bytes b;
  // VCOL holds the intensity, a VX envelope of 0, then the map's type and name, which must match a
  // VMAP read earlier.
  b.f4(intensity).vx(0).id(type).s0(name);
  return sub("VCOL", b);
}

// An image block with channel `channel`, blending `blending`, projection
// `projection` and the extra sub-chunks given.
Bytes imageBlock(const char* channel, uint16_t blending, uint16_t projection, std::initializer_list<Bytes> extra = {}) {
  Bytes header, chan, opac, proj, body;
  chan.id(channel);
  opac.u2(blending).f4(1.0f).vx(0);
  // The IMAP header is an ordinal string followed by CHAN and OPAC. OPAC carries the blending
  // mode, an opacity of 1.0 and envelope 0.
  header.s0("\x80").add(sub("CHAN", chan)).add(sub("OPAC", opac));
  proj.u2(projection);
  // PROJ sits right after the header, and the extra sub-chunks come after it.
  body.add(sub("IMAP", header)).add(sub("PROJ", proj));
  for (const Bytes& e : extra) body.add(e);
  return sub("BLOK", body);
}

TEST(LwoSurfaces, VertexColoursThenABlockAddTheLayerOnce) {
  LogCapture log;
  const auto map = rgbMap("RGBA", "Tint", 4, {{0, {1, 0, 0, 1}}, {1, {0, 2, 0, 1}}, {2, {0, 0, -1, 0.5f}}});
  // The map must come before the surface: add it at the front of the body.
  const auto bytes = [&] {
    Bytes body;
    body.id("LWO2").add(tags({"S"})).add(layer()).add(points({0, 0, 0, 1, 0, 0, 0, 1, 0})).add(map);
    body.add(faces({{0, 1, 2}})).add(surfaceTags({{0, 0}}));
    // The surface gets both a vertex colour map and a COLR image block. The test expects one
    // colour layer, not one for each.
    body.add(surf("S", {vcol(0.5f, "RGBA", "Tint"), imageBlock("COLR", 0, 0)}));
    return chunk("FORM", body).data;
  }();
  LW::ImportContext context2;
  Outcome o = readBytes(bytes, context2, "o.lwo");
  ASSERT_FALSE(o.failed) << o.error;
  const LW::Surface& s = *context2.surfaces[0].surface;
  EXPECT_EQ(s.vertexColourMapName, "Tint");
  EXPECT_EQ(s.colourLayers.size(), 1u);
  // An intensity of 0.5 is raised to full, with a warning.
  EXPECT_TRUE(log.contains("** [WARNING] color vmap intensity was 50.0% is forced to 100%")) << log.text();
  // Corner colours, clamped to 0..1.
  const krv::RobustMesh& mesh = *o.mesh;
  // Each map value is clamped to 0..1 and scaled to 255. Point 1's green of 2 becomes 255, point
  // 2's blue of −1 becomes 0, and its alpha of 0.5 becomes 127.
  const uint8_t expected[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 127}};
  for (int k = 0; k < 3; ++k) {
    uint32_t packed = mesh.colours.values[size_t(mesh.colours.triangles[size_t(k)])];
    // The packed colour is compared byte by byte in its memory order.
    const auto* bytesOf = reinterpret_cast<const uint8_t*>(&packed);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bytesOf[c], expected[k][c]) << "corner " << k << " channel " << c;
  }
}

TEST(LwoSurfaces, VertexColourWarnings) {
  LogCapture log;
  // An unknown map name and an unsupported map type each only warn, so the load still succeeds.
  Outcome o = readBytes(withSurface({surf("S", {vcol(1.0f, "RGBA", "Nope"), vcol(1.0f, "WGHT", "W")})}));
  ASSERT_FALSE(o.failed) << o.error;
  EXPECT_TRUE(log.contains("** [WARNING] unknown color vmap : \"Nope\"")) << log.text();
  EXPECT_TRUE(log.contains("Unsupported color vmap type : WGHT")) << log.text();
}

TEST(LwoTextureBlocks, LayersGoToTheirChannelWithWarnings) {
  LW::ImportContext context;
  LogCapture log;
  Bytes disabled;
  disabled.u2(0);
  // There are seven blocks: three COLR blocks with blending 7, 0 and 3; a DIFF block with
  // projection 1; a TRAN; a BUMP; and a DIFF block whose ENAB is 0. The disabled block is dropped,
  // which leaves one diffuse layer.
  Outcome o = readBytes(withSurface({surf("S", {imageBlock("COLR", 7, 0), imageBlock("COLR", 0, 0),
                                                imageBlock("COLR", 3, 0), imageBlock("DIFF", 0, 1),
                                                imageBlock("TRAN", 0, 2), imageBlock("BUMP", 0, 0),
                                                imageBlock("DIFF", 0, 0, {sub("ENAB", disabled)})})}),
                        context);
  ASSERT_FALSE(o.failed) << o.error;
  const LW::Surface& s = *context.surfaces[0].surface;
  EXPECT_EQ(s.colourLayers.size(), 3u);
  EXPECT_EQ(s.diffuseLayers.size(), 1u);
  EXPECT_EQ(s.transparencyLayers.size(), 1u);
  EXPECT_EQ(s.diffuseLayers[0]->projection, LW::kProjectionCylindrical);
  // The warnings are for the first and second colour layers, whose blending values are 7 and 0.
  EXPECT_TRUE(log.contains("** Warning: First color layer has to have 'Normal' Blending mode"));
  EXPECT_TRUE(log.contains("** Warning: Second color layer has to have 'Multiply' Blending mode"));
}

TEST(LwoTextureBlocks, BlockSubChunksSetTheLayer) {
  Bytes clip, still, tmap, cntr, size, rota, csys, axis, imag, wrap, vmap, opac;
  still.s0("images/wood.png");
  // CLIP number 7 holds the still image's path. The block's IMAG names clip 7, and that is how
  // imageFileName is found.
  clip.u4(7).add(sub("STIL", still));
  cntr.f3(1, 2, 3).vx(0);
  size.f3(4, 5, 6).vx(0);
  rota.f3(0.5f, 0.25f, -1.0f).vx(0);
  csys.u2(1);
  tmap.add(sub("CNTR", cntr)).add(sub("SIZE", size)).add(sub("ROTA", rota)).add(sub("CSYS", csys));
  axis.u2(1);
  imag.vx(7);
  wrap.u2(2).u2(0);
  vmap.s0("Texture");
  opac.u2(0).f4(0.5f).vx(0);
  LW::ImportContext context;
  LogCapture log;
  // The CLIP is passed as a `before` chunk, so the image clip is read before the surface that
  // refers to it.
  Outcome o = readBytes(withSurface({surf("S", {imageBlock("COLR", 0, 4,
                                                           {sub("TMAP", tmap), sub("AXIS", axis), sub("IMAG", imag),
                                                            sub("WRAP", wrap), sub("VMAP", vmap), sub("OPAC", opac)})})},
                                    {chunk("CLIP", clip)}),
                        context);
  // The unknown projection fails only when the mesh is built.
  EXPECT_EQ(o.error, "Unknown mapping type!!");
  // The error comes only when the mesh is built, after the whole read. The context keeps the
  // surface and its layer, unlike a read error, which removes them.
  const LW::TextureLayer& l = *context.surfaces[0].surface->colourLayers.at(0);
  EXPECT_EQ(l.centre, (Vector3{1, 2, 3}));
  EXPECT_EQ(l.size, (Vector3{4, 5, 6}));
  // Radians to degrees. ROTA's first two values land swapped: 0.5 goes to y and 0.25 to x, while z
  // keeps −1.
  const float k = 57.295776f;
  EXPECT_FLOAT_EQ(l.rotation.x, 0.25f * k);
  EXPECT_FLOAT_EQ(l.rotation.y, 0.5f * k);
  EXPECT_FLOAT_EQ(l.rotation.z, -1.0f * k);
  // CSYS 1 sets world coordinates, and AXIS 1 gives the Y axis.
  EXPECT_TRUE(l.worldCoordinates);
  EXPECT_EQ(l.axis, LW::kAxisY);
  EXPECT_EQ(l.imageFileName, "images/wood.png");
  EXPECT_EQ(l.widthWrap, 2);
  EXPECT_EQ(l.heightWrap, 0);
  EXPECT_EQ(l.uvMapName, "Texture");
  EXPECT_EQ(l.projection, LW::kProjectionUnknown);
  EXPECT_EQ(l.channel, LW::id4("COLR"));
  // An opacity of 0.5 is stored only as a warning.
  EXPECT_TRUE(log.contains("** Warning: opacity different from 100% is not supported."));
}

TEST(LwoTextureBlocks, MappingErrorsAbortTheLoad) {
  Bytes vmap;
  vmap.s0("Nope");
  // Projection 5 needs a VMAP name, and that name must match a map the object has. Projection 4 is
  // refused as an unknown mapping.
  const std::pair<Bytes, std::string> cases[] = {
      {imageBlock("COLR", 0, 5), "VMAP name is empty !!"},
      {imageBlock("COLR", 0, 5, {sub("VMAP", vmap)}), "Unknown VMAP : 'Nope' !"},
      {imageBlock("COLR", 0, 4), "Unknown mapping type!!"},
  };
  for (const auto& [block, error] : cases) {
    Outcome o = readBytes(withSurface({surf("S", {block})}));
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.error, error);
  }
}

TEST(LwoTextureBlocks, DiscontinuousUVsOverrideTheirPolygonsCorners) {
  Bytes uv, vmad, texMap;
  // The per-point UVs are (0.1, 0.2), (0.3, 0.4) and (0.5, 0.6) for points 0, 1 and 2.
  uv.id("TXUV").u2(2).s0("UV").vx(0).f4(0.1f).f4(0.2f).vx(1).f4(0.3f).f4(0.4f).vx(2).f4(0.5f).f4(0.6f);
  // VMAD entries are point, polygon, values. This one sets point 0 to (0.9, 0.75), but only in
  // polygon 1.
  vmad.id("TXUV").u2(2).s0("UV").vx(0).vx(1).f4(0.9f).f4(0.75f);
  texMap.s0("UV");
  Bytes body;
  body.id("LWO2").add(tags({"S"})).add(layer()).add(points({0, 0, 0, 1, 0, 0, 0, 1, 0})).add(chunk("VMAP", uv));
  body.add(faces({{0, 1, 2}, {0, 2, 1}})).add(surfaceTags({{0, 0}, {1, 0}})).add(chunk("VMAD", vmad));
  body.add(surf("S", {imageBlock("COLR", 0, 5, {sub("VMAP", texMap)})}));
  Outcome o = readBytes(chunk("FORM", body).data);
  ASSERT_FALSE(o.failed) << o.error;
  // The first texture coordinate set. Corners 0 to 2 belong to polygon 0, and corners 3 to 5 to
  // polygon 1 (points 0, 2, 1).
  const auto& tc = o.mesh->texCoords[0];
  auto corner = [&](size_t i) { return tc.values[size_t(tc.triangles[i])]; };
  EXPECT_FLOAT_EQ(corner(0).u, 0.1f);  // polygon 0, point 0: the point's value
  // v comes out as 1 minus the stored value: 0.2 gives 0.8, and the override's 0.75 gives 0.25.
  EXPECT_FLOAT_EQ(corner(0).v, 0.8f);
  EXPECT_FLOAT_EQ(corner(3).u, 0.9f);  // polygon 1, point 0: the override
  EXPECT_FLOAT_EQ(corner(3).v, 0.25f);
  EXPECT_FLOAT_EQ(corner(4).u, 0.5f);  // polygon 1, point 2
}

// --- Projections ----------------------------------------------------------------------

struct ProjectionCase {
  const char* what;
  int projection;
  int axis;
  Vector3 size;
  Vector3 rotation;  // degrees
  Vector3 point;
  Vector3 normal;
  Vector2 expected;
  // A factor on u. Cylindrical +X gives 0.75 at 1 and 1.5 at 2.
  float widthTiling = 1.0f;
};

// The planar cases fit u = 0.5 + a/size and v = 0.5 − b/size over the two axes across the chosen
// one. For example, planar Z at (0.25, 0.5) gives (0.75, 0), and planar X at y = 1, z = 1 with
// size 2 gives (1, 0). Cubic picks the axis of the largest normal component. The normal (1, 1, 0)
// ties X and Y, and its case expects Y.
TEST(LwoProjections, CornerCoordinates) {
  const Vector3 one{1, 1, 1};
  const ProjectionCase cases[] = {
      {"planar X", LW::kProjectionPlanar, LW::kAxisX, {2, 2, 2}, {}, {0, 1, 1}, {}, {1.0f, 0.0f}},
      {"planar Y", LW::kProjectionPlanar, LW::kAxisY, one, {}, {0.25f, 0, 0.5f}, {}, {0.75f, 0.0f}},
      {"planar Z", LW::kProjectionPlanar, LW::kAxisZ, one, {}, {0.25f, 0.5f, 9}, {}, {0.75f, 0.0f}},
      {"planar without an axis maps like Z", LW::kProjectionPlanar, LW::kAxisNone, one, {}, {0.25f, 0.5f, 9}, {}, {0.75f, 0.0f}},
      {"planar Z turned 90 degrees about Y", LW::kProjectionPlanar, LW::kAxisZ, one, {0, 90, 0}, {1, 0, 0}, {}, {0.5f, 0.5f}},
      // The projection turns as an item would (heading 90: its u axis lies
      // along -Z; pitch 90: its v axis along +Z; bank acts first, heading last).
      {"planar Z headed 90 degrees", LW::kProjectionPlanar, LW::kAxisZ, one, {0, 90, 0}, {0, 0.5f, 0.25f}, {}, {0.25f, 0.0f}},
      {"planar Z pitched 90 degrees", LW::kProjectionPlanar, LW::kAxisZ, one, {90, 0, 0}, {0.25f, 0, 0.5f}, {}, {0.75f, 0.0f}},
      {"planar Z headed then pitched", LW::kProjectionPlanar, LW::kAxisZ, one, {90, 90, 0}, {0.5f, 0, 0.25f}, {}, {0.25f, 0.0f}},
      {"cubic picks Z", LW::kProjectionCubic, LW::kAxisNone, one, {}, {0.5f, 0.25f, 0}, {0, 0, 1}, {1.0f, 0.25f}},
      {"cubic picks X", LW::kProjectionCubic, LW::kAxisNone, one, {}, {0, 0.25f, 0.5f}, {-2, 1, 1}, {1.0f, 0.25f}},
      {"cubic picks Y", LW::kProjectionCubic, LW::kAxisNone, one, {}, {0.5f, 0, 0.25f}, {1, 1, 0}, {1.0f, 0.25f}},
      {"cylindrical Y at +Z", LW::kProjectionCylindrical, LW::kAxisY, one, {}, {0, 0.25f, 1}, {}, {1.0f, 0.25f}},
      {"cylindrical Y at -Z", LW::kProjectionCylindrical, LW::kAxisY, one, {}, {0, 0, -1}, {}, {0.5f, 0.5f}},
      {"cylindrical Y at +X", LW::kProjectionCylindrical, LW::kAxisY, one, {}, {1, 0, 0}, {}, {0.75f, 0.5f}},
      {"cylindrical Y at -X", LW::kProjectionCylindrical, LW::kAxisY, one, {}, {-1, 0, 0}, {}, {1.25f, 0.5f}},
      {"cylindrical tiled twice", LW::kProjectionCylindrical, LW::kAxisY, one, {}, {1, 0, 0}, {}, {1.5f, 0.5f}, 2.0f},
      {"cylindrical X", LW::kProjectionCylindrical, LW::kAxisX, {2, 1, 1}, {}, {0.5f, 0, 1}, {}, {1.25f, 0.25f}},
      {"spherical Y at the pole", LW::kProjectionSpherical, LW::kAxisY, one, {}, {0, 1, 0}, {}, {1.0f, 0.0f}},
      {"spherical Y on the equator", LW::kProjectionSpherical, LW::kAxisY, one, {}, {1, 0, 0}, {}, {0.75f, 0.5f}},
      {"spherical Y at 45 degrees", LW::kProjectionSpherical, LW::kAxisY, one, {}, {0, 1, 1}, {}, {1.0f, 0.25f}},
      {"spherical Z at the centre", LW::kProjectionSpherical, LW::kAxisZ, one, {}, {0, 0, 0}, {}, {1.0f, 0.5f}},
  };
  // Every case uses one empty object and indices 0 and 0, since these layers name no UV map.
  LW::ObjectData object;
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh layer per case keeps the centre at zero and leaves every field the case does not set
    // at its default.
    LW::TextureLayer layer;
    layer.projection = c.projection;
    layer.axis = c.axis;
    layer.size = c.size;
    layer.rotation = c.rotation;
    layer.widthTiling = c.widthTiling;
    const Vector2 st = LW::textureCoordinates(layer, object, 0, 0, c.point, c.normal);
    EXPECT_NEAR(st.u, c.expected.u, 1e-5);
    EXPECT_NEAR(st.v, c.expected.v, 1e-5);
  }
}

TEST(LwoProjections, CentreMovesTheOrigin) {
  // With the projection left at its default and the axis set to Z, a point at the centre maps to
  // the middle of the image.
  LW::TextureLayer layer;
  layer.axis = LW::kAxisZ;
  layer.centre = {1, 1, 0};
  LW::ObjectData object;
  const Vector2 st = LW::textureCoordinates(layer, object, 0, 0, {1, 1, 0}, {});
  EXPECT_FLOAT_EQ(st.u, 0.5f);
  EXPECT_FLOAT_EQ(st.v, 0.5f);
}

// --- The mesh primitive road ------------------------------------------------------------

TEST(LwoMeshPrimitive, SlotsAreNamedAfterTheirTagsSurfaces) {
  // Tag 0 is a colour-group name no polygon wears as a surface, tag 1 the
  // surface: slot 1 must carry the surface's name.
  const auto bytes = form("LWO2", {tags({"DkBlu", "Default"}), layer(), points({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                   faces({{0, 1, 2}}), surfaceTags({{0, 1}})})
                         .data;
  // The primitive loader takes a path, so the bytes go through a temporary file.
  const std::string path = writeTemp("slots.lwo", bytes);
  LW::ImportContext context;
  LogCapture log;
  auto primitive = LW::loadMeshPrimitive(path, context);
  ASSERT_NE(primitive, nullptr) << log.text();
  ASSERT_EQ(primitive->materialNames.size(), 2u);
  EXPECT_EQ(primitive->materialNames[1], path + "::Default");
  // Material slots follow tag indices. The one polygon wears tag 1, so the mesh uses slot 1, named
  // after that tag's surface, and tag 0 stays unused.
  EXPECT_EQ(primitive->mesh()->materials, (std::vector<int32_t>{1}));
  ASSERT_EQ(primitive->pieces().size(), 1u);
  EXPECT_EQ(primitive->pieces()[0].materialSlot, 1);
  EXPECT_TRUE(context.surfaces[1].used);
  EXPECT_FALSE(context.surfaces[0].used);
}

TEST(LwoMeshPrimitive, FormTypes) {
  // LWOB is the older object form type, and ILBM is an IFF form that is not an object.
  const std::string lwob = writeTemp("old.lwo", form("LWOB", {points({0, 0, 0})}).data);
  const std::string other = writeTemp("other.iff", form("ILBM", {}).data);
  LW::ImportContext context;
  // The loader without a context argument uses the current one, set here and cleared again before
  // the last check.
  LW::setCurrentContext(&context);
  LogCapture log;
  // An LWOB file gives no primitive and logs no error. An ILBM file throws instead.
  EXPECT_EQ(LW::loadMeshPrimitive(lwob), nullptr);
  EXPECT_EQ(log.lastError(), "");
  EXPECT_THROW(LW::loadMeshPrimitive(other), bool);
  EXPECT_EQ(log.lastError(), "This is not LWO file.");
  // For the same non-object file, loadRobustMesh returns null rather than throwing.
  EXPECT_EQ(LW::loadRobustMesh(other), nullptr);
  LW::setCurrentContext(nullptr);
  // Once no current context is set, even an LWOB file throws, and the message names its path.
  EXPECT_THROW(LW::loadMeshPrimitive(lwob), bool);
  EXPECT_EQ(log.lastError(), "No import context for '" + lwob + "'.");
}

TEST(LwoMeshPrimitive, ReadingLogsTheFileAndIndents) {
  const std::string path = writeTemp("logged.lwo", withSurface({surf("S", {})}));
  LogCapture log;
  ASSERT_NE(LW::loadRobustMesh(path), nullptr);
  EXPECT_TRUE(log.contains("Reading file '" + path + "'..")) << log.text();
  // Lines logged during the read are indented by two spaces, and "ok!" starts its own line at the
  // end.
  EXPECT_TRUE(log.contains("\n  Surface : " + path + "::S ( source : )")) << log.text();
  EXPECT_TRUE(log.contains("\nok!")) << log.text();
}

// --- Opening files ----------------------------------------------------------------------

TEST(LwoOpenWithSearch, RelativeNamesTryEachDirectoryThenThemselves) {
  const auto bytes = withSurface({});
  const std::string inSub = writeTemp("search/b/model.lwo", bytes);
  // dirA is an empty sibling of the file's directory, listed first so the search must pass over
  // it.
  const std::string dirA = std::filesystem::path(inSub).parent_path().parent_path().string() + "/a";
  const std::string dirB = std::filesystem::path(inSub).parent_path().string();
  std::filesystem::create_directories(dirA);
  LW::ImportContext context;
  context.searchDirectories = {dirA, dirB};
  // Directories are tried in order, and a found name is joined to its directory with a backslash.
  EXPECT_EQ(context.resolve("model.lwo"), dirB + "\\model.lwo");
  // Backslash separators as written on the original platform.
  LW::ImportContext parent(std::filesystem::path(dirB).parent_path().string());
  // The context built with a base directory resolves a backslash-separated relative name under
  // that directory.
  EXPECT_NE(parent.resolve("b\\model.lwo"), "");
  LW::ObjectData object;
  // A successful read returns the form type it found.
  EXPECT_EQ(LW::readObject("b\\model.lwo", parent, object), LW::FormType::kLWO2);
  // Absolute names are not searched.
  EXPECT_EQ(context.resolve(inSub), inSub);
  EXPECT_EQ(context.resolve("/model.lwo"), "");
  LogCapture log;
  EXPECT_THROW(LW::readObject("missing.lwo", context, object), bool);
  EXPECT_EQ(log.lastError(), "Couldn't open file!!");
  // A directory's path fails as well, though its message is not checked.
  EXPECT_THROW(LW::readObject(dirA, context, object), bool);
}

}  // namespace
