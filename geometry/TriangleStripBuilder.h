#pragma once
// Triangle strip builder: reorders the triangles of a mesh piece so that
// consecutive triangles share vertices, for the post-transform vertex cache.
//
// It grows strips over the edge adjacency of the input, keeps the best of
// several sampled trial strip sets, cuts strips to the optimiser cache size
// and orders them by simulated cache hits.
//
// Contract:
// - Input: 3 vertex numbers (16-bit) per triangle; any values, any count
//   (a trailing incomplete triangle is ignored; empty input gives no group).
// - Every complete input triangle is in the output exactly once with its
//   winding. In list mode the result is one list group holding each triangle
//   as its three vertex numbers as given (rotation included). In strip mode
//   each triangle is produced exactly once with its winding by a strip (or
//   the leftover list); strips may add zero-area joining triangles.
// - Edges shared by more than two triangles, duplicate and degenerate
//   triangles are accepted; they cost strip length, never a triangle.
// - Runs once per piece at build time; the ordering steps are quadratic in
//   the number of strips, which pieces keep small (under 1000 triangles).
// - Reentrant: all state is per call. The process-wide settings are read
//   once at the start of a call; a caller that wants other settings passes
//   its own StripSettings instead of flipping the process-wide ones.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace geometry {

struct StripSettings {
  // Vertex cache entries assumed. The optimiser works with cacheSize - 6
  // entries when cacheSize >= 7, else with 1.
  uint32_t cacheSize = 16;          // entries
  // Join strips with zero-area triangles into one strip (strip mode).
  bool stitchStrips = true;
  // Strips with fewer triangles go to the leftover list.
  uint32_t minStripSize = 0;        // triangles
  // Produce one triangle list instead of strips.
  bool listsOnly = false;

  // The cache size the optimiser simulates.
  uint32_t optimiserCacheSize() const { return cacheSize >= 7 ? cacheSize - 6 : 1; }
};

// The process-wide settings (defaults above) and their setters.
StripSettings stripSettings();
void setStripCacheSize(uint32_t entries);
void setStripStitching(bool stitch);
void setStripMinSize(uint32_t triangles);
void setStripListsOnly(bool listsOnly);

struct PrimitiveGroup {
  enum Type { List, Strip };
  Type type = List;
  std::vector<uint16_t> indices;  // vertex numbers; 3 per triangle for a list
};

// Builds the groups for `indexCount` indices at `indices` with the
// process-wide settings.
std::vector<PrimitiveGroup> generateStrips(const uint16_t* indices, size_t indexCount);
// The same with explicit settings.
std::vector<PrimitiveGroup> generateStrips(const uint16_t* indices, size_t indexCount,
                                           const StripSettings& settings);

// List mode with the process-wide cache size: `indices` (3 per triangle) is
// replaced by the same triangles in cache-friendly order. What meshes call.
void reorderTriangleList(std::vector<uint16_t>& indices);

}  // namespace geometry
