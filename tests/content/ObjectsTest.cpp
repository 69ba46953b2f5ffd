// Every generated LightWave object, read back by an independent walker:
// lengths, indices, surfaces, and for solids closedness, consistent winding
// and outward-facing triangles (LightWave's front faces, which the engine's
// clockwise front faces and shadow volumes rely on).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "LwoWalker.h"
#include "content/LwoWriter.h"
#include "content/Objects.h"

namespace {

using contenttest::WalkedObject;
using contenttest::walkLwo;

struct Vec {
  double x, y, z;
};

Vec pointOf(const WalkedObject& o, uint32_t i) {
  return {o.points[3 * i], o.points[3 * i + 1], o.points[3 * i + 2]};
}

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

WalkedObject walk(const content::ObjectEntry& entry) {
  WalkedObject o;
  std::string error;
  EXPECT_TRUE(walkLwo(content::writeLwo(entry.build()), o, error)) << error;
  return o;
}

size_t indexOf(const std::vector<std::string>& order, const std::string& id) {
  return static_cast<size_t>(std::find(order.begin(), order.end(), id) - order.begin());
}

TEST(Objects, EveryObjectIsAWellFormedSingleLayerFile) {
  for (const content::ObjectEntry& entry : content::objectEntries()) {
    SCOPED_TRACE(entry.path);
    const WalkedObject o = walk(entry);
    EXPECT_EQ(std::count(o.chunkOrder.begin(), o.chunkOrder.end(), "LAYR"), 1);
    // The reader needs tags before surface assignments, points before maps
    // and polygons, and surface assignments before the surfaces themselves.
    const size_t tags = indexOf(o.chunkOrder, "TAGS");
    const size_t points = indexOf(o.chunkOrder, "PNTS");
    const size_t polygons = indexOf(o.chunkOrder, "POLS");
    const size_t ptag = indexOf(o.chunkOrder, "PTAG");
    const size_t surf = indexOf(o.chunkOrder, "SURF");
    ASSERT_LT(surf, o.chunkOrder.size());
    EXPECT_LT(tags, ptag);
    EXPECT_LT(points, polygons);
    EXPECT_LT(polygons, ptag);
    EXPECT_LT(ptag, surf);
    ASSERT_GT(o.pointCount(), 0u);
    ASSERT_FALSE(o.polygons.empty());
    for (const contenttest::WalkedPolygon& p : o.polygons) {
      EXPECT_EQ(p.points.size(), 3u);
      EXPECT_GE(p.surface, 0);
      for (uint32_t i : p.points) EXPECT_LT(i, o.pointCount());
    }
    ASSERT_EQ(o.surfaces.size(), o.tags.size());
    for (size_t i = 0; i < o.tags.size(); ++i) EXPECT_EQ(o.surfaces[i].name, o.tags[i]);
  }
}

TEST(Objects, SolidsAreClosedConsistentAndFaceOutwards) {
  for (const content::ObjectEntry& entry : content::objectEntries()) {
    if (!entry.closedSolid) continue;
    SCOPED_TRACE(entry.path);
    const WalkedObject o = walk(entry);
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    double volume6 = 0.0;
    for (const contenttest::WalkedPolygon& p : o.polygons) {
      ASSERT_EQ(p.points.size(), 3u);
      for (size_t k = 0; k < 3; ++k) ++directed[{p.points[k], p.points[(k + 1) % 3]}];
      volume6 += dot(pointOf(o, p.points[0]), cross(pointOf(o, p.points[1]), pointOf(o, p.points[2])));
    }
    size_t faults = 0;
    for (const auto& [edge, count] : directed) {
      // Each edge once in each direction: shared by exactly two triangles that agree on winding.
      const auto back = directed.find({edge.second, edge.first});
      if (count != 1 || back == directed.end() || back->second != 1) ++faults;
    }
    EXPECT_EQ(faults, 0u);
    // With every triangle clockwise from outside in LightWave's view, the
    // plain cross products point out and the enclosed volume is positive.
    EXPECT_GT(volume6, 0.0);
  }
}

TEST(Objects, LightShaftsAreConvexAndMirroredInPairs) {
  std::map<std::string, WalkedObject> shafts;
  for (const content::ObjectEntry& entry : content::objectEntries())
    if (entry.path.find("demo/Mosquee/") == 0) shafts[entry.path] = walk(entry);
  ASSERT_EQ(shafts.size(), 8u);
  for (const auto& [path, o] : shafts) {
    SCOPED_TRACE(path);
    for (const contenttest::WalkedPolygon& p : o.polygons) {
      const Vec a = pointOf(o, p.points[0]);
      const Vec n = cross(sub(pointOf(o, p.points[1]), a), sub(pointOf(o, p.points[2]), a));
      for (uint32_t i = 0; i < o.pointCount(); ++i)
        ASSERT_LE(dot(n, sub(pointOf(o, i), a)), 1e-3 * std::sqrt(dot(n, n))) << "point outside a face plane";
    }
  }
  const std::array<std::pair<const char*, const char*>, 4> pairs{{
      {"volum1OK2.lwo", "volum1OK2sym.lwo"},
      {"volum2OK.lwo", "volum2OKsym.lwo"},
      {"volum3OK.lwo", "volum3OKsym.lwo"},
      {"volumPlaf.lwo", "volumPlaf-sym.lwo"},
  }};
  for (const auto& [left, right] : pairs) {
    const WalkedObject& a = shafts.at(std::string("demo/Mosquee/") + left);
    const WalkedObject& b = shafts.at(std::string("demo/Mosquee/") + right);
    ASSERT_EQ(a.pointCount(), b.pointCount()) << left;
    for (uint32_t i = 0; i < a.pointCount(); ++i) {
      EXPECT_FLOAT_EQ(a.points[3 * i], -b.points[3 * i]) << left;
      EXPECT_FLOAT_EQ(a.points[3 * i + 1], b.points[3 * i + 1]) << left;
      EXPECT_FLOAT_EQ(a.points[3 * i + 2], b.points[3 * i + 2]) << left;
    }
  }
}

TEST(Objects, EmblemSpansAboutOneUnitAndOrbitersAreSmallerThanIt) {
  // The shadow brush sizes its camera by the emblem and places the small
  // solids (scaled by a tenth) on rings of radius 1.2 to 1.6.
  const auto extent = [](const WalkedObject& o) {
    double r = 0.0;
    for (float v : o.points) r = std::max(r, static_cast<double>(std::abs(v)));
    return r;
  };
  for (const content::ObjectEntry& entry : content::objectEntries()) {
    if (entry.path == "demo/ombres/krv.lwo") {
      EXPECT_NEAR(extent(walk(entry)), 1.0, 0.05);
    } else if (entry.path.find("demo/ombres/") == 0) {
      EXPECT_LE(extent(walk(entry)), 1.5) << entry.path;
    }
  }
}

TEST(Objects, IntroKnotHasAFewThousandTrianglesAndVertexColours) {
  const auto entries = content::objectEntries();
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [](const content::ObjectEntry& e) { return e.path == content::kIntroObjectPath; });
  ASSERT_NE(it, entries.end());
  const WalkedObject o = walk(*it);
  EXPECT_GE(o.polygons.size(), 2000u);
  EXPECT_LE(o.polygons.size(), 10000u);
  ASSERT_EQ(o.vmaps.size(), 1u);
  EXPECT_EQ(o.vmaps[0], "RGB :Teinte");
}

}  // namespace
