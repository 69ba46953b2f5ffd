// The object reader on damaged files: every error is a clear message and a
// thrown failure, never a crash or a read out of bounds, and a failed read
// leaves its context as it found it.

#include <gtest/gtest.h>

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
