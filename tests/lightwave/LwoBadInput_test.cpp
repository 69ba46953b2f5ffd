// The object reader on damaged files: every error is a clear message and a
// thrown failure, never a crash or a read out of bounds, and a failed read
// leaves its context as it found it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "content/LwoWriter.h"
#include "tests/lightwave/LwoTestSupport.h"

namespace {

using namespace lwtest;

Bytes surfChunk(const std::string& name, const Bytes& subs) {
  Bytes b;
  b.s0(name).s0("").add(subs);
  return chunk("SURF", b);
}

Bytes vmapChunk(const char* type, const std::string& name, uint16_t dimension, const Bytes& entries) {
  Bytes b;
  b.id(type).u2(dimension).s0(name).add(entries);
  return chunk(type[0] == 'V' ? "VMAD" : "VMAP", b);
}

// Three points, one triangle, one tag; `extra` chunks after the polygons.
std::vector<uint8_t> base(std::initializer_list<Bytes> extra, const Bytes& polygons = faces({{0, 1, 2}})) {
  Bytes body;
  body.id("LWO2").add(tags({"S"})).add(layer()).add(points({0, 0, 0, 1, 0, 0, 0, 1, 0})).add(polygons);
  for (const Bytes& e : extra) body.add(e);
  return chunk("FORM", body).data;
}

struct BadCase {
  const char* what;
  std::vector<uint8_t> bytes;
  std::string error;
};

TEST(LwoBadInput, EachFaultIsAClearError) {
  Bytes uvEntry, vmad, tooMany, cutVX, subTooLong, noNul;
  uvEntry.vx(3).f4(0).f4(0);
  Bytes vmadBody;
  vmadBody.id("TXUV").u2(2).s0("UV").vx(5).vx(0).f4(0).f4(0);
  tooMany.id("FACE").u2(1000).u2(0).u2(1).u2(2);
  cutVX.id("FACE").u2(3).u2(0).u2(1).u1(0xFF).u1(0);
  subTooLong.id("DIFF").u2(40).f4(1.0f);
  noNul.u1('a').u1('b');

  std::vector<uint8_t> shortForm = base({});
  shortForm[7] -= 1;
  std::vector<uint8_t> longChunk = base({});
  longChunk[12 + 4 + 3] += 100;  // the TAGS length
  std::vector<uint8_t> notIff = base({});
  notIff[0] = 'X';

  const BadCase cases[] = {
      {"not an IFF file", notIff, "This is not an IFF-file."},
      {"an empty file", {}, "This is not an IFF-file."},
      {"FORM length one byte short of the file", shortForm, "Corrupted IFF length."},
      {"a chunk past the end of the file", longChunk, "Corrupted IFF length."},
      {"a header cut short", {'F', 'O', 'R', 'M', 0, 0}, "Corrupted IFF length."},
      {"a polygon point past the points", base({}, faces({{0, 1, 3}})), "Point index 3 is past the 3 points."},
      {"a 24-bit point index past the points", base({}, faces({{0, 1, 70000}})),
       "Point index 70000 is past the 3 points."},
      {"a UV map point past the points", base({vmapChunk("TXUV", "UV", 2, uvEntry)}), "Point index 3 is past the 3 points."},
      {"a discontinuous map point past the points", base({chunk("VMAD", vmadBody)}), "Point index 5 is past the 3 points."},
      {"a tagged polygon past the polygons", base({surfaceTags({{1, 0}})}), "Polygon index 1 is past the 1 polygons."},
      {"a tag past the tags", base({surfaceTags({{0, 1}})}), "Tag index 1 is past the 1 tags."},
      {"a polygon longer than its chunk", base({}, chunk("POLS", tooMany)), "Corrupted IFF length."},
      {"a 24-bit index cut by the chunk end", base({}, chunk("POLS", cutVX)), "Corrupted IFF length."},
      {"a sub-chunk past its surface", base({surfaceTags({{0, 0}}), surfChunk("S", subTooLong)}), "Corrupted IFF length."},
      {"a text without its end", base({chunk("TAGS", noNul)}), "Corrupted IFF length."},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    LW::ImportContext context;
    context.addSurface("kept::S");
    context.surfaces[0].used = true;
    Outcome o = readBytes(c.bytes, context);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.error, c.error);
    // Nothing half-built stays: the context is as it was.
    ASSERT_EQ(context.surfaces.size(), 1u);
    EXPECT_EQ(context.surfaceNames, (std::vector<std::string>{"kept::S"}));
    EXPECT_TRUE(context.surfaces[0].used);
  }
}

TEST(LwoBadInput, AFailedLoadTakesBackTheSurfacesItMade) {
  // The surfaces exist once the tags are assigned; the error comes later.
  LW::ImportContext context;
  Outcome o = readBytes(base({surfaceTags({{0, 0}}), surfaceTags({{0, 9}})}), context);
  EXPECT_TRUE(o.failed);
  EXPECT_TRUE(context.surfaces.empty());
  EXPECT_TRUE(context.surfaceNames.empty());
}

// Many vertex maps, each naming a few of many points, cost what their
// entries in the file do: the read does not ask for points x maps values
// (here some 19 GB), and each map still gives its values, the default for
// the points it does not set, and follows points added after it.
TEST(LwoBadInput, ManyVertexMapsOverManyPointsCostTheirEntries) {
  constexpr uint32_t kPoints = 60000;
  constexpr uint32_t kMaps = 20000;
  Bytes pnts;
  for (uint32_t i = 0; i < kPoints; ++i) pnts.f3(float(i), 0, 0);
  Bytes body;
  body.id("LWO2").add(tags({"S"})).add(layer()).add(chunk("PNTS", pnts)).add(faces({{0, 1, 2}}));
  for (uint32_t m = 0; m < kMaps; ++m) {
    Bytes entry;
    entry.id("RGB ").u2(3).s0("M" + std::to_string(m)).vx(m * 3 % kPoints).f3(float(m), 0.5f, 0.25f);
    body.add(chunk("VMAP", entry));
  }
  // A map over every point, then one of three points that grows past them.
  Bytes full, early, late;
  full.id("TXUV").u2(2).s0("Full");
  for (uint32_t i = 0; i < kPoints; ++i) full.vx(i).f4(float(i)).f4(1);
  body.add(chunk("VMAP", full));
  Bytes few;
  few.f3(0, 0, 0).f3(1, 0, 0);
  early.id("TXUV").u2(2).s0("Grows").vx(0).f4(7).f4(7).vx(1).f4(8).f4(8);
  late.id("TXUV").u2(2).s0("Grows").vx(kPoints + 1).f4(9).f4(9);
  body.add(chunk("VMAP", early)).add(chunk("PNTS", few)).add(chunk("VMAP", late));
  const Outcome o = readBytes(chunk("FORM", body).data);
  ASSERT_FALSE(o.failed) << o.error;

  const Vector4 white{1, 1, 1, 1};
  ASSERT_EQ(o.object.colourMaps.size(), size_t(kMaps));
  for (uint32_t m : {0u, 1u, 777u, kMaps - 1}) {
    const LW::ColorMap& map = o.object.colourMaps.at("M" + std::to_string(m));
    const Vector4 set = map.lookup(0, m * 3 % kPoints, white);
    EXPECT_EQ(set.x, float(m));
    EXPECT_EQ(set.y, 0.5f);
    EXPECT_EQ(set.w, 1.0f);
    EXPECT_EQ(map.lookup(0, m * 3 % kPoints + 1, white).y, 1.0f) << "a point the map does not set";
  }
  const LW::UVMap& full2 = o.object.uvMaps.at("Full");
  EXPECT_EQ(full2.lookup(0, 12345, {0, 0}).u, 12345.0f);
  const LW::UVMap& grows = o.object.uvMaps.at("Grows");
  EXPECT_EQ(grows.lookup(0, 1, {0, 0}).u, 8.0f);
  EXPECT_EQ(grows.lookup(0, kPoints + 1, {0, 0}).u, 9.0f);
  EXPECT_EQ(grows.lookup(0, 2, {0, 0}).u, 0.0f);
}

// Every tag chunk of an object with many tags and many tag chunks assigns
// its polygons; the tags are named once, not once per chunk (which made the
// read quadratic in the tags).
TEST(LwoBadInput, ManyTagChunksAssignTheirPolygons) {
  constexpr uint16_t kTags = 5000;
  Bytes names, polygons;
  for (uint16_t t = 0; t < kTags; ++t) names.s0("T" + std::to_string(t));
  polygons.id("FACE");
  for (uint16_t t = 0; t < kTags; ++t) polygons.u2(3).vx(0).vx(1).vx(2);
  Bytes body;
  body.id("LWO2").add(chunk("TAGS", names)).add(layer()).add(points({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  body.add(chunk("POLS", polygons));
  for (uint16_t t = 0; t < kTags; ++t) body.add(surfaceTags({{t, uint16_t(kTags - 1 - t)}}));
  LW::ImportContext context;
  const Outcome o = readBytes(chunk("FORM", body).data, context);
  ASSERT_FALSE(o.failed) << o.error;
  ASSERT_EQ(o.object.triangles.size(), size_t(kTags));
  for (uint16_t t = 0; t < kTags; ++t) ASSERT_EQ(o.object.triangles[t].tag, kTags - 1 - t) << t;
  ASSERT_EQ(context.surfaces.size(), size_t(kTags));
  EXPECT_EQ(context.findSurface("test.lwo::T4321"), 4321);
  for (const LW::SurfaceEntry& entry : context.surfaces) EXPECT_TRUE(entry.used);
}

// A file that never ends (a device, a pipe) is read no further than the
// form its first bytes announce, and a form longer than an object may be is
// refused before it is read.
TEST(LwoBadInput, AFileThatNeverEndsIsAClearError) {
  std::signal(SIGPIPE, SIG_IGN);  // the pipe's writer sees the reader go
  const std::string fifo = writeTemp("endless.lwo", {});
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const uint8_t header[] = {'F', 'O', 'R', 'M', 0, 0, 0, 100};
    std::vector<uint8_t> zeros(65536, 0);
    if (write(fd, header, sizeof header) == ssize_t(sizeof header)) {
      while (write(fd, zeros.data(), zeros.size()) > 0) {
      }
    }
    close(fd);
  });
  const std::string huge = writeTemp("huge.lwo", {'F', 'O', 'R', 'M', 0x7F, 0xFF, 0xFF, 0xFF, 'L', 'W', 'O', '2'});
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", "This is not an IFF-file."},
      {fifo, "Corrupted IFF length."},
      {huge, "The object says it is 2147483655 bytes long, more than the 1024 MB an object may have."},
  };
  for (const auto& [path, error] : cases) {
    LogCapture log;
    LW::ImportContext context;
    LW::ObjectData object;
    EXPECT_THROW(LW::readObject(path, context, object), bool) << path;
    EXPECT_EQ(log.lastError(), error) << path;
  }
  writer.join();
  std::remove(fifo.c_str());
  std::remove(huge.c_str());
}

// A file with every kind of chunk the reader handles.
std::vector<uint8_t> richFile() {
  content::LwoObject o;
  o.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  o.polygons = {{{0, 1, 2}, 0}, {{0, 2, 3}, 1}, {{0, 1, 4}, 1}};
  content::LwoSurface a;
  a.name = "A";
  a.vertexColourMap = "Tint";
  a.colourTexture = content::LwoImageMap{"a.png", content::LwoProjection::UV, content::LwoAxis::Z, {}, {1, 1, 1}, "UV"};
  content::LwoSurface b;
  b.name = "B";
  b.colourTexture = content::LwoImageMap{"b.png", content::LwoProjection::Spherical, content::LwoAxis::Y, {}, {1, 1, 1}, ""};
  o.surfaces = {a, b};
  o.uvMaps = {{"UV", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}};
  o.colourMaps = {{"Tint", false, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}}}};
  return content::writeLwo(o);
}

TEST(LwoBadInput, EveryTruncatedPrefixFailsCleanly) {
  const std::vector<uint8_t> whole = richFile();
  ASSERT_FALSE(readBytes(whole).failed);
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(length));
    LW::ImportContext context;
    Outcome o = readBytes(prefix, context);
    ASSERT_TRUE(o.failed);
    EXPECT_TRUE(o.error == "Corrupted IFF length." || o.error == "This is not an IFF-file.") << o.error;
    EXPECT_TRUE(context.surfaces.empty());

    // The same prefix with a FORM length that fits it: the chunk walk meets
    // the cut. Cuts between chunks give a smaller object.
    if (length < 12) continue;
    const uint32_t form = uint32_t(length - 8);
    for (int i = 0; i < 4; ++i) prefix[4 + size_t(i)] = uint8_t(form >> (24 - 8 * i));
    LW::ImportContext fitted;
    Outcome f = readBytes(prefix, fitted);
    if (f.failed) {
      EXPECT_EQ(f.error, "Corrupted IFF length.");
      EXPECT_TRUE(fitted.surfaces.empty());
    } else {
      EXPECT_EQ(f.mesh->validate(), "");
    }
  }
}

TEST(LwoBadInput, CorruptedBytesNeverCrash) {
  const std::vector<uint8_t> whole = richFile();
  const uint8_t replacements[] = {0x00, 0xFF, 0x7F, 0x80};
  int failures = 0;
  for (size_t at = 0; at < whole.size(); ++at) {
    for (uint8_t value : replacements) {
      if (whole[at] == value) continue;
      std::vector<uint8_t> bytes = whole;
      bytes[at] = value;
      LW::ImportContext context;
      Outcome o = readBytes(bytes, context);
      if (o.failed) {
        ++failures;
        EXPECT_FALSE(o.error.empty()) << "byte " << at;
        // A mapping error comes after a whole read, when the mesh is built.
        const bool mappingError = o.error == "Unknown mapping type!!" || o.error == "VMAP name is empty !!" ||
                                  o.error.rfind("Unknown VMAP", 0) == 0;
        if (!mappingError) {
          EXPECT_TRUE(context.surfaces.empty()) << "byte " << at << ": " << o.error;
        }
      } else if (o.mesh) {
        EXPECT_EQ(o.mesh->validate(), "") << "byte " << at;
      }
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
