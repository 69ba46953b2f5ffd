// The LWO2 writer on objects the show's content does not exercise: texture
// blocks with clips and UV maps, RGBA maps, polygons of more than three
// points, point indices that need the four-byte form, and bad input.

#include <gtest/gtest.h>

#include <stdexcept>

#include "LwoWalker.h"
#include "content/LwoWriter.h"

namespace {

using content::LwoObject;
using contenttest::WalkedObject;
using contenttest::WalkedSubChunk;

// Four points in one four-point polygon on surface 0, with a UV map and an RGBA map of one entry
// per point; the surface's vertex colour map and its texture's UV map name these maps, and the
// rejection cases below break these links one at a time.
LwoObject texturedQuad() {
  LwoObject o;
  o.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  content::LwoSurface s;
  s.name = "Tuile";
  s.vertexColourMap = "Teinte";
  s.colourTexture = content::LwoImageMap{"images/tile.png", content::LwoProjection::UV, content::LwoAxis::Z,
                                         {0, 0, 0}, {1, 1, 1}, "Carte"};
  o.surfaces = {s};
  o.polygons = {{{0, 1, 2, 3}, 0}};
  o.uvMaps = {{"Carte", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}};
  o.colourMaps = {{"Teinte", true, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}}}};
  return o;
}

// Returns the first sub-chunk with this id, or nullptr; the pointer is valid only while subs
// lives.
const WalkedSubChunk* find(const std::vector<WalkedSubChunk>& subs, const std::string& id) {
  for (const WalkedSubChunk& s : subs)
    if (s.id == id) return &s;
  return nullptr;
}

TEST(LwoWriter, TexturedSurfaceCarriesItsBlockClipAndMaps) {
  WalkedObject o;
  std::string error;
  ASSERT_TRUE(contenttest::walkLwo(content::writeLwo(texturedQuad()), o, error)) << error;
  ASSERT_EQ(o.polygons.size(), 1u);
  EXPECT_EQ(o.polygons[0].points, (std::vector<uint32_t>{0, 1, 2, 3}));
  // Vertex maps come back in file order, the UV map first.
  EXPECT_EQ(o.vmaps, (std::vector<std::string>{"TXUV:Carte", "RGBA:Teinte"}));
  EXPECT_EQ(o.clips, (std::vector<std::string>{"images/tile.png"}));
  ASSERT_EQ(o.surfaces.size(), 1u);
  const auto& subs = o.surfaces[0].subChunks;
  // Each listed sub-chunk must appear somewhere in the surface; their order is not checked.
  for (const char* id : {"COLR", "DIFF", "SPEC", "SIDE", "VCOL", "BLOK"}) EXPECT_NE(find(subs, id), nullptr) << id;
  const WalkedSubChunk* blok = find(subs, "BLOK");
  ASSERT_NE(blok, nullptr);
  ASSERT_FALSE(blok->children.empty());
  EXPECT_EQ(blok->children.front().id, "IMAP");  // the block header comes first
  for (const char* id : {"TMAP", "PROJ", "AXIS", "IMAG", "WRAP", "VMAP"}) EXPECT_NE(find(blok->children, id), nullptr) << id;
  const WalkedSubChunk* imap = find(blok->children, "IMAP");
  for (const char* id : {"CHAN", "ENAB", "OPAC"}) EXPECT_NE(find(imap->children, id), nullptr) << id;
  const WalkedSubChunk* tmap = find(blok->children, "TMAP");
  for (const char* id : {"CNTR", "SIZE", "ROTA", "CSYS"}) EXPECT_NE(find(tmap->children, id), nullptr) << id;
}

TEST(LwoWriter, LargeIndicesUseTheFourByteForm) {
  // Indices up to 69999 need the four-byte form in POLS.
  constexpr uint32_t kPoints = 70000;  // beyond the two-byte index range
  LwoObject o;
  o.points.resize(kPoints);
  for (uint32_t i = 0; i < kPoints; ++i) o.points[i] = {static_cast<float>(i), 0, 0};
  content::LwoSurface s;
  s.name = "Loin";
  o.surfaces = {s};
  // 65279 is the last index the two-byte form holds and 65280 the first that needs four bytes;
  // 69997 to 69999 need four too, so both forms appear in one POLS chunk.
  o.polygons = {{{0, 65279, 65280}, 0}, {{69997, 69998, 69999}, 0}};
  WalkedObject w;
  std::string error;
  ASSERT_TRUE(contenttest::walkLwo(content::writeLwo(o), w, error)) << error;
  ASSERT_EQ(w.polygons.size(), 2u);
  EXPECT_EQ(w.polygons[0].points, (std::vector<uint32_t>{0, 65279, 65280}));
  EXPECT_EQ(w.polygons[1].points, (std::vector<uint32_t>{69997, 69998, 69999}));
}

TEST(LwoWriter, NamesOfEveryLengthStayEvenAndReadBack) {
  // Names of odd and even length take one or two bytes of terminator and pad.
  for (const char* name : {"", "A", "AB", "ABC", "ABCD"}) {
    LwoObject o = texturedQuad();
    o.surfaces[0].name = name;
    WalkedObject w;
    std::string error;
    ASSERT_TRUE(contenttest::walkLwo(content::writeLwo(o), w, error)) << name << ": " << error;
    ASSERT_EQ(w.tags.size(), 1u);
    // The one surface gives one tag, and its name reads back as written, the empty name included.
    EXPECT_EQ(w.tags[0], name);
  }
}

TEST(LwoWriter, RejectsInconsistentObjects) {
  struct Case {
    const char* what;
    // The captureless lambdas below convert to this plain function pointer.
    void (*spoil)(LwoObject&);
  };
  const Case cases[] = {
      {"point index out of range", [](LwoObject& o) { o.polygons[0].points[1] = 4; }},
      {"surface out of range", [](LwoObject& o) { o.polygons[0].surface = 1; }},
      {"two-point polygon", [](LwoObject& o) { o.polygons[0].points = {0, 1}; }},
      {"UV map of the wrong size", [](LwoObject& o) { o.uvMaps[0].uv.pop_back(); }},
      {"unknown colour map", [](LwoObject& o) { o.surfaces[0].vertexColourMap = "Absente"; }},
      {"UV projection without a map", [](LwoObject& o) { o.surfaces[0].colourTexture->uvMap.clear(); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh quad, so only its own change can cause the throw.
    LwoObject o = texturedQuad();
    c.spoil(o);
    EXPECT_THROW(content::writeLwo(o), std::invalid_argument) << c.what;
  }
}

}  // namespace
