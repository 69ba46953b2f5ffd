// The triangle strip builder: small shapes with known answers, the
// diagnostics, and the property that matters to meshes: whatever the input,
// every triangle comes out exactly once with its winding.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Log.h"
#include "geometry/TriangleStripBuilder.h"

using geometry::PrimitiveGroup;
using geometry::StripSettings;

namespace {

using Triangle = std::array<uint16_t, 3>;

// Collects the log messages of the builder.
class CollectingLogger : public krv::Logger {
 public:
  // The vector belongs to the fixture and lives as long as the logger is installed, because
  // TearDown swaps this logger out before the fixture goes away.
  explicit CollectingLogger(std::vector<std::string>* lines) : lines_(lines) {}
  // vsnprintf cuts a message longer than 511 characters, so logged() can only match text within
  // the first 511 characters of a message.
  void log(const char* format, va_list args) override {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    lines_->push_back(text);
  }

 private:
  std::vector<std::string>* lines_;  // not owned: the test's
};

// Each test runs with a collecting logger in place, so messages from generateStrips end up in
// logLines.
class StripTest : public ::testing::Test {
 protected:
  // setLogger hands back the logger it replaces. It is kept here so TearDown can put it back;
  // without that, later tests would log into the vector of a fixture that no longer exists.
  void SetUp() override { previous_ = krv::setLogger(std::make_unique<CollectingLogger>(&logLines)); }
  void TearDown() override { krv::setLogger(std::move(previous_)); }

  // Matches a substring of any collected line, so a test can look for a message without knowing
  // its prefix or any formatted values.
  bool logged(const std::string& text) const {
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  std::vector<std::string> logLines;
  std::unique_ptr<krv::Logger> previous_;
};

// Default settings with lists only; the tests expect generateStrips to return exactly one List
// group with these.
StripSettings listSettings() {
  StripSettings s;
  s.listsOnly = true;
  return s;
}

// Takes the indices three at a time and drops one or two trailing indices; for example {0, 1}
// gives no triangles.
std::vector<Triangle> trianglesOf(const std::vector<uint16_t>& indices) {
  std::vector<Triangle> out;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) out.push_back({indices[i], indices[i + 1], indices[i + 2]});
  return out;
}

// The rotation of t that starts with its smallest vertex: equal for the same
// triangle with the same winding.
Triangle canonical(Triangle t) {
  // For example {4, 9, 2} rotates to {2, 4, 9}, but the reversed {4, 2, 9} becomes {2, 9, 4}. A
  // change of winding therefore still shows up as a different triangle.
  const size_t first = size_t(std::min_element(t.begin(), t.end()) - t.begin());
  std::rotate(t.begin(), t.begin() + first, t.end());
  return t;
}

// A triangle with a repeated vertex has no area; strips use such triangles to join pieces or flip
// winding.
bool degenerate(const Triangle& t) { return t[0] == t[1] || t[1] == t[2] || t[0] == t[2]; }

// Every triangle the groups draw, as GL would assemble them.
std::vector<Triangle> drawnTriangles(const std::vector<PrimitiveGroup>& groups) {
  std::vector<Triangle> out;
  for (const PrimitiveGroup& g : groups) {
    // In a list, every three indices form one triangle, so the size has to be a multiple of three.
    if (g.type == PrimitiveGroup::List) {
      EXPECT_EQ(g.indices.size() % 3, 0u);
      for (const Triangle& t : trianglesOf(g.indices)) out.push_back(t);
      continue;
    }
    // Each window of three indices in a strip is one triangle. Odd windows swap their first two
    // vertices so the winding matches GL's strip rule: the strip 0,1,2,3 draws (0,1,2) and then
    // (2,1,3).
    for (size_t k = 0; k + 2 < g.indices.size(); ++k) {
      const uint16_t a = g.indices[k], b = g.indices[k + 1], c = g.indices[k + 2];
      out.push_back(k % 2 == 0 ? Triangle{a, b, c} : Triangle{b, a, c});
    }
  }
  return out;
}

// Produces a sorted multiset that can be compared with ==. Duplicates stay, so each triangle must
// appear as often as in the input. dropDegenerate removes the zero-area triangles that stitched
// strips add.
std::vector<Triangle> sortedCanonical(std::vector<Triangle> ts, bool dropDegenerate) {
  if (dropDegenerate) ts.erase(std::remove_if(ts.begin(), ts.end(), degenerate), ts.end());
  for (Triangle& t : ts) t = canonical(t);
  std::sort(ts.begin(), ts.end());
  return ts;
}

// A w x h grid of quads, two triangles each, consistently wound.
std::vector<uint16_t> grid(int w, int h) {
  // Vertices are numbered row by row with w+1 per row, and each quad is a,b,c then c,b,d. grid(1,
  // 1) is 0,1,2,2,1,3, the same quad used by the test below.
  std::vector<uint16_t> indices;
  auto at = [&](int x, int y) { return uint16_t(y * (w + 1) + x); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint16_t a = at(x, y), b = at(x + 1, y), c = at(x, y + 1), d = at(x + 1, y + 1);
      indices.insert(indices.end(), {a, b, c, c, b, d});
    }
  }
  return indices;
}

// --- Known shapes ------------------------------------------------------------------------

TEST_F(StripTest, SingleTriangleComesBackUnchanged) {
  const std::vector<uint16_t> in{4, 9, 2};
  // In list mode a single triangle comes back index for index, including its starting vertex.
  const std::vector<PrimitiveGroup> groups = geometry::generateStrips(in.data(), in.size(), listSettings());
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].type, PrimitiveGroup::List);
  EXPECT_EQ(groups[0].indices, in);
}

TEST_F(StripTest, QuadComesBackAsItsTwoTrianglesAdjacent) {
  const std::vector<uint16_t> in{0, 1, 2, 2, 1, 3};
  const std::vector<PrimitiveGroup> list = geometry::generateStrips(in.data(), in.size(), listSettings());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(sortedCanonical(trianglesOf(list[0].indices), false), sortedCanonical(trianglesOf(in), false));

  // In strip mode the two make one strip of four indices.
  const std::vector<PrimitiveGroup> strip = geometry::generateStrips(in.data(), in.size(), StripSettings{});
  ASSERT_EQ(strip.size(), 1u);
  EXPECT_EQ(strip[0].type, PrimitiveGroup::Strip);
  // Two triangles sharing an edge fit in four indices, for example 0,1,2,3, which draws (0,1,2)
  // and (2,1,3).
  EXPECT_EQ(strip[0].indices.size(), 4u);
  EXPECT_EQ(sortedCanonical(drawnTriangles(strip), true), sortedCanonical(trianglesOf(in), false));
}

TEST_F(StripTest, ThreeTrianglesOnOneEdgeAreReportedAndAllKept) {
  // All three triangles share the edge 0-1. The builder warns about it, but none of them may be
  // lost.
  const std::vector<uint16_t> in{0, 1, 2, 1, 0, 3, 0, 1, 4};
  const std::vector<PrimitiveGroup> groups = geometry::generateStrips(in.data(), in.size(), listSettings());
  EXPECT_TRUE(logged("BuildStripifyInfo: > 2 triangles on an edge... uncertain consequences"));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(sortedCanonical(trianglesOf(groups[0].indices), false), sortedCanonical(trianglesOf(in), false));
}

TEST_F(StripTest, EmptyAndShortInputGiveNothing) {
  const std::vector<uint16_t> two{0, 1};
  // A null pointer with a count of zero must be accepted; two indices are fewer than one triangle.
  EXPECT_TRUE(geometry::generateStrips(nullptr, 0, listSettings()).empty());
  EXPECT_TRUE(geometry::generateStrips(two.data(), two.size(), listSettings()).empty());
  std::vector<uint16_t> none;
  geometry::reorderTriangleList(none);
  EXPECT_TRUE(none.empty());
}

TEST_F(StripTest, OptimiserCacheSizeFollowsTheSetting) {
  struct Case {
    uint32_t cacheSize, optimiser;
  };
  // The table matches the cache size minus six with a floor of one: 16 gives 10, 8 gives 2, and 6,
  // 7 or 0 give 1.
  for (const Case& c : {Case{16, 10}, Case{7, 1}, Case{8, 2}, Case{6, 1}, Case{0, 1}, Case{32, 26}}) {
    StripSettings s;
    s.cacheSize = c.cacheSize;
    EXPECT_EQ(s.optimiserCacheSize(), c.optimiser) << "cache size " << c.cacheSize;
  }
  // stripSettings() reports the process-wide defaults that generateStrips uses when it is given no
  // settings.
  const StripSettings defaults = geometry::stripSettings();
  EXPECT_EQ(defaults.cacheSize, 16u);
  EXPECT_TRUE(defaults.stitchStrips);
  EXPECT_EQ(defaults.minStripSize, 0u);
  EXPECT_FALSE(defaults.listsOnly);
}

TEST_F(StripTest, DefaultStripsAreCutToTenTriangles) {
  // One row of 30 quads gives 60 triangles that could form a single strip.
  const std::vector<uint16_t> in = grid(30, 1);  // one row: one long strip
  StripSettings s;
  s.stitchStrips = false;
  // With stitching off, each strip stays its own group, so its length can be measured.
  const std::vector<PrimitiveGroup> groups = geometry::generateStrips(in.data(), in.size(), s);
  ASSERT_FALSE(groups.empty());
  size_t longest = 0;
  for (const PrimitiveGroup& g : groups) {
    ASSERT_EQ(g.type, PrimitiveGroup::Strip);
    // A strip may open with a zero-area triangle to get its winding right.
    longest = std::max(longest, sortedCanonical(drawnTriangles({g}), true).size());
  }
  // The default settings cap a strip at ten real triangles. Splitting must still draw every
  // triangle, which the next line checks.
  EXPECT_EQ(longest, 10u);
  EXPECT_EQ(sortedCanonical(drawnTriangles(groups), true), sortedCanonical(trianglesOf(in), false));
}

TEST_F(StripTest, ShortStripsBecomeTheLeftoverList) {
  const std::vector<uint16_t> in = grid(4, 4);
  StripSettings s;
  // No strip in a 4 x 4 grid of 32 triangles reaches 1000, so every triangle goes into the single
  // leftover list.
  s.minStripSize = 1000;
  const std::vector<PrimitiveGroup> groups = geometry::generateStrips(in.data(), in.size(), s);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].type, PrimitiveGroup::List);
  EXPECT_EQ(sortedCanonical(trianglesOf(groups[0].indices), false), sortedCanonical(trianglesOf(in), false));
}

TEST_F(StripTest, ListModeKeepsNeighboursTogether) {
  // A grid in list mode: most consecutive triangles share an edge.
  const std::vector<uint16_t> in = grid(12, 12);
  std::vector<uint16_t> out = in;
  geometry::reorderTriangleList(out);
  const std::vector<Triangle> ts = trianglesOf(out);
  size_t sharing = 0;
  // Two triangles that have two vertices in common share an edge.
  for (size_t i = 1; i < ts.size(); ++i) {
    int common = 0;
    for (uint16_t a : ts[i]) common += int(std::count(ts[i - 1].begin(), ts[i - 1].end(), a));
    if (common >= 2) ++sharing;
  }
  // Requires more than half of the consecutive pairs to be neighbours.
  EXPECT_GT(sharing, ts.size() / 2);
}

// --- Any input -----------------------------------------------------------------------------

// Random soups with shared edges, fans, duplicates and degenerate triangles,
// plus grids, under several settings: list output is a permutation of the
// input triangles as given; strip output draws each non-degenerate input
// triangle once with its winding and nothing else with an area.
TEST_F(StripTest, OutputIsAPermutationOfTheInput) {
  // A fixed seed makes a failing round reproducible.
  std::mt19937 random(20240607);
  struct Settings {
    uint32_t cacheSize, minStripSize;
    bool stitch;
  };
  // The variants cover a cache smaller than a triangle (3), a larger one, minimum strip sizes, and
  // stitching on and off.
  const Settings variants[] = {{16, 0, true}, {16, 0, false}, {3, 0, true}, {24, 4, true}, {10, 2, false}};
  for (int round = 0; round < 24; ++round) {
    std::vector<uint16_t> in;
    // Every fourth round uses a grid. Rounds where round % 4 is 0 draw from only 3 to 8 vertices,
    // which gives many shared edges, fans and degenerate triangles; the other rounds use up to 62
    // vertices.
    if (round % 4 == 3) {
      in = grid(1 + int(random() % 20), 1 + int(random() % 20));
    } else {
      const int vertices = 3 + int(random() % (round % 4 == 0 ? 6 : 60));
      const int triangles = 1 + int(random() % 150);
      for (int t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) in.push_back(uint16_t(random() % uint32_t(vertices)));
        // About one triangle in eight after the first is replaced by a copy of an earlier one;
        // reversing it as {0,2,1} flips its winding.
        if (random() % 8 == 0 && t > 0) {
          // Repeat an earlier triangle, sometimes reversed.
          const size_t at = 3 * size_t(random() % uint32_t(t));
          const std::array<uint16_t, 3> old{in[at], in[at + 1], in[at + 2]};
          in.resize(in.size() - 3);
          if (random() % 2) in.insert(in.end(), {old[0], old[1], old[2]});
          else in.insert(in.end(), {old[0], old[2], old[1]});
        }
      }
      // Large vertex numbers are fine too.
      if (round % 5 == 1) for (uint16_t& v : in) v = uint16_t(65535 - v);
    }
    // The list comparison keeps degenerate triangles, while the strip comparison drops them on
    // both sides.
    const std::vector<Triangle> expected = sortedCanonical(trianglesOf(in), false);
    const std::vector<Triangle> expectedDrawn = sortedCanonical(trianglesOf(in), true);

    for (const Settings& v : variants) {
      StripSettings s;
      s.cacheSize = v.cacheSize;
      s.minStripSize = v.minStripSize;
      s.stitchStrips = v.stitch;

      s.listsOnly = true;
      const std::vector<PrimitiveGroup> list = geometry::generateStrips(in.data(), in.size(), s);
      ASSERT_EQ(list.size(), 1u) << "round " << round;
      // List mode must return exactly as many indices as it was given.
      ASSERT_EQ(list[0].indices.size(), in.size()) << "round " << round;
      // Exactly as given, rotation included.
      std::vector<Triangle> got = trianglesOf(list[0].indices), want = trianglesOf(in);
      // Sorting the raw triangles without canonical() checks that list output keeps each
      // triangle's starting vertex, not only its winding.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << "round " << round << " cache " << v.cacheSize;
      ASSERT_EQ(sortedCanonical(trianglesOf(list[0].indices), false), expected);

      s.listsOnly = false;
      const std::vector<PrimitiveGroup> strips = geometry::generateStrips(in.data(), in.size(), s);
      ASSERT_EQ(sortedCanonical(drawnTriangles(strips), true), expectedDrawn)
          << "round " << round << " cache " << v.cacheSize << " stitch " << v.stitch;
    }
  }
}

TEST_F(StripTest, DegenerateAndDuplicateTrianglesAreKept) {
  // The input holds a triangle with all three vertices equal, one with two equal vertices, a
  // duplicate, a reversed duplicate, and a triangle that repeats a degenerate one in rotation.
  const std::vector<uint16_t> in{0, 0, 0, 1, 1, 2, 3, 4, 3, 5, 6, 7, 5, 6, 7, 7, 6, 5, 2, 1, 1};
  std::vector<uint16_t> out = in;
  geometry::reorderTriangleList(out);
  EXPECT_EQ(sortedCanonical(trianglesOf(out), false), sortedCanonical(trianglesOf(in), false));
}

TEST_F(StripTest, ProcessWideSettingsApplyAndReset) {
  // These setters change the process-wide settings that the generateStrips overload without
  // settings uses.
  geometry::setStripListsOnly(true);
  geometry::setStripCacheSize(8);
  const std::vector<uint16_t> in = grid(3, 3);
  const std::vector<PrimitiveGroup> groups = geometry::generateStrips(in.data(), in.size());
  // They are reset before any ASSERT, so a failing check cannot leave lists-only mode or a cache
  // of 8 for later tests.
  geometry::setStripListsOnly(false);
  geometry::setStripCacheSize(16);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].type, PrimitiveGroup::List);
  EXPECT_EQ(geometry::stripSettings().cacheSize, 16u);
}

}  // namespace
