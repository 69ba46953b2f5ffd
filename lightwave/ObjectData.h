#pragma once
// One LightWave object as read from its file, before it becomes a mesh:
// points, triangles tagged by surface, tags, clips and vertex maps.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Vector.h"

namespace LW {

struct Triangle {
  int32_t points[3];  // point indices, in file order
  int32_t tag;        // index into ObjectData::tagEntries; 0 until tagged
};

// One tag of the object's tag list.
struct TagEntry {
  int32_t surface = -1;  // index into the context's surface table
  bool used = false;     // some triangle has this tag as its surface
};

// A per-point map (UV or colour) with optional per-polygon overrides.
// A map that sets few of the object's points keeps only those, so many maps
// over many points cost what their entries in the file do, not points x maps.
template <class T>
class VertexMap {
 public:
  std::string name;
  bool hasOverrides = false;
  // (polygon index, point index) to value, for corners that differ from the
  // point's value.
  std::unordered_map<uint64_t, T> overrides;

  static uint64_t key(uint32_t polygon, uint32_t point) { return (uint64_t(polygon) << 32) | point; }
  // The override of (polygon, point) when there is one, else the point's
  // value; `fallback` for a point the map never set.
  T lookup(uint32_t polygon, uint32_t point, const T& fallback) const {
    if (hasOverrides) {
      const auto it = overrides.find(key(polygon, point));
      if (it != overrides.end()) return it->second;
    }
    if (point < perPoint_.size()) return perPoint_[point];
    if (!sparse_.empty()) {
      const auto it = sparse_.find(point);
      if (it != sparse_.end()) return it->second;
    }
    return fallback;
  }
  // Sets the value of `point`, one of the object's `points` points so far;
  // points never set read as `fill` (which the lookups pass as fallback).
  void set(uint32_t point, const T& value, size_t points, const T& fill) {
    ++sets_;
    const bool dense = sets_ * kDenseShare >= points;
    if (perPoint_.empty() && dense) {
      perPoint_.assign(points, fill);
      for (const auto& [p, v] : sparse_) perPoint_[p] = v;
      sparse_.clear();
    } else if (!perPoint_.empty() && point >= perPoint_.size()) {
      // The object has gained points since: grow only while the map still
      // sets enough of them.
      if (dense) {
        perPoint_.resize(points, fill);
      } else {
        for (size_t p = 0; p < perPoint_.size(); ++p) sparse_.emplace(uint32_t(p), perPoint_[p]);
        perPoint_ = std::vector<T>();
      }
    }
    if (point < perPoint_.size()) perPoint_[point] = value;
    else sparse_[point] = value;
  }

 private:
  // A map keeps a value for every point once it has been set at least once
  // per this many points: its memory then stays within a few times its
  // entries.
  static constexpr size_t kDenseShare = 4;
  std::vector<T> perPoint_;                 // one per point, or empty
  std::unordered_map<uint32_t, T> sparse_;  // point to value, while perPoint_ is empty
  size_t sets_ = 0;                         // values set, entries of the file
};

using UVMap = VertexMap<Vector2>;     // default (0, 0)
using ColorMap = VertexMap<Vector4>;  // default (1, 1, 1, 1); "RGB " maps have alpha 1

// One layer of the object ("LAYR"), as the file gives it. Its points and
// polygons join the object's one mesh where the file puts them: the pivot is
// the centre the layer turns about, not an offset.
struct Layer {
  int number = 0;
  std::string name;
  Vector3 pivot;
  int parent = -1;  // the parent layer's number; -1 = none
  bool hidden = false;  // a hidden layer's points, polygons, tags and maps are skipped
  uint32_t points = 0;
  uint32_t polygons = 0;
};

struct ObjectData {
  std::string name;  // the file name as passed
  std::vector<Vector3> points;
  std::vector<Triangle> triangles;
  std::vector<TagEntry> tagEntries;
  std::map<uint32_t, std::string> clips;  // clip index to image file name
  std::map<std::string, UVMap> uvMaps;
  std::map<std::string, ColorMap> colourMaps;
  // Per polygon (numbered over all polygon chunks of the file, counting
  // every polygon read), its first triangle and triangle count; count 0 for
  // a polygon that gave no triangle.
  std::vector<int32_t> polygonFirstTriangle;
  std::vector<int32_t> polygonTriangleCount;
  std::vector<int32_t> triangleToPolygon;  // per triangle
  std::vector<std::string> tags;
  int layerCount = 0;
  std::vector<Layer> layers;  // in file order

  // Polygon indices inside the last polygon chunk start here (tags and
  // discontinuous maps refer to the polygons of the chunk before them).
  uint32_t lastPolygonChunkBase = 0;
  uint32_t lastPolygonChunkCount = 0;

  // What the polygon chunks skipped, for the warnings.
  int skippedPolygons = 0;
  int skippedLines = 0;
};

}  // namespace LW
