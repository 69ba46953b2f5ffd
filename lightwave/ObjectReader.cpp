// The LightWave object reader: file, IFF form and the one recursive chunk
// handler. The mesh is built in ObjectReader_mesh.cpp.
#include "lightwave/ObjectReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/Log.h"
#include "lightwave/Failure.h"
#include "lightwave/Tessellator.h"

namespace LW {

namespace {

constexpr const char* kCorruptedLength = "Corrupted IFF length.";

// An IFF file starts with "FORM" and the length of what follows.
constexpr size_t kIffHeaderBytes = 8;  // bytes
// The longest object file read (its indices reach 2^24 points).
constexpr uint64_t kLargestObjectFile = uint64_t(1) << 30;  // bytes
// The smallest buffer a read starts with, doubled as the file goes on.
constexpr size_t kFirstBuffer = size_t(1) << 16;  // bytes

// Radians to degrees for the rotation of a texture block.
constexpr float kRadToDeg = 57.295776f;

// The value of a point a vertex map does not set.
const Vector4 kNoColour{1.0f, 1.0f, 1.0f, 1.0f};
const Vector2 kNoUV{0.0f, 0.0f};

// Low bits of a polygon's header: its vertex count; the high six are flags.
constexpr uint16_t kPolygonCountMask = 0x03FF;

// Where a chunk sits, which decides how its identifier is understood.
enum class Where {
  kTop,      // a chunk of the form
  kSurface,  // a sub-chunk of "SURF"
  kBlock,    // a sub-chunk of "BLOK" or of its "IMAP" header
  kTmap,     // a sub-chunk of "TMAP"
  kClip,     // a sub-chunk of "CLIP"
};

// One tessellator per thread, kept from load to load: making GLU's costs
// more than tessellating a small object's polygons.
Tessellator& tessellator() {
  thread_local Tessellator instance;
  return instance;
}

// The state of one load: the current surface, texture layer and clip live
// as long as the load.
class Loader {
 public:
  Loader(InputStream& in, ImportContext& context, ObjectData& object)
      : in_(in), context_(context), object_(object) {}

  void readForm(uint32_t formLength) {
    uint64_t consumed = 4;  // the form type
    while (consumed < formLength) {
      const uint32_t id = in_.readID4();
      const uint32_t length = in_.readU4();
      layer_.reset();
      handle(id, length, Where::kTop, 0);
      consumed += uint64_t(length) + 8;
    }
    if (object_.layerCount > 0) krv::log("%d layer%s.", object_.layerCount, object_.layerCount == 1 ? "" : "s");
  }

 private:
  // The one chunk handler: whatever the handling reads, the read position
  // ends at the chunk's end, so unknown or partly read chunks are skipped
  // exactly. The chunk must fit in its parent.
  void handle(uint32_t id, uint32_t length, Where where, uint32_t parent) {
    if (length > in_.remaining()) fail("%s", kCorruptedLength);
    const size_t entry = in_.position();
    const size_t end = entry + length;
    const size_t outer = in_.limit();
    in_.setLimit(end);
    krv::LogScope scope;
    if (!dispatch(id, where, parent)) trace("Unknown hunk: %s", id4Text(id).text);
    in_.seek(end);
    in_.setLimit(outer);
  }

  // Sub-chunks (ID4, U2 length) to the end of the current chunk.
  void subChunks(Where where, uint32_t parent) {
    while (in_.remaining() > 0) {
      const uint32_t id = in_.readID4();
      const uint16_t length = in_.readU2();
      handle(id, length, where, parent);
    }
  }

  // False for a chunk that is skipped.
  bool dispatch(uint32_t id, Where where, uint32_t parent) {
    switch (where) {
      case Where::kTop: return topChunk(id);
      case Where::kSurface: return surfaceChunk(id);
      case Where::kBlock: return blockChunk(id, parent);
      case Where::kTmap: return tmapChunk(id);
      case Where::kClip:
        if (id == id4("STIL")) {
          clipFile_ = in_.readS0();
          trace("Still image : %s", clipFile_.c_str());
          return true;
        }
        return false;
    }
    return false;
  }

  // --- Top level ----------------------------------------------------------------------

  bool topChunk(uint32_t id) {
    switch (id) {
      case id4("TAGS"): readTags(); return true;
      case id4("LAYR"): readLayer(); return true;
      default: break;
    }
    if (hiddenLayer_) {
      switch (id) {
        case id4("PNTS"):
        case id4("POLS"):
        case id4("PTAG"):
        case id4("VMAP"):
        case id4("VMAD"): trace("Hidden layer: %s skipped", id4Text(id).text); return true;
        default: break;
      }
    }
    switch (id) {
      case id4("PNTS"): readPoints(); return true;
      case id4("POLS"): readPolygons(); return true;
      case id4("PTAG"): readPolygonTags(); return true;
      case id4("CLIP"): readClip(); return true;
      case id4("VMAP"): readVertexMap(); return true;
      case id4("VMAD"): readDiscontinuousMap(); return true;
      case id4("SURF"): readSurface(); return true;
      default: return false;
    }
  }

  // A layer: its points are numbered from 0 again, after those of the
  // layers before it.
  void readLayer() {
    Layer layer;
    layer.number = in_.readU2();
    layer.hidden = (in_.readU2() & 1) != 0;
    layer.pivot.x = in_.readF4();
    layer.pivot.y = in_.readF4();
    layer.pivot.z = in_.readF4();
    layer.name = in_.readS0();
    if (in_.remaining() >= 2) layer.parent = int16_t(in_.readU2());
    hiddenLayer_ = layer.hidden;
    layerPointBase_ = object_.points.size();
    object_.layers.push_back(layer);
    object_.layerCount = int(object_.layers.size());
    krv::log("Layer %d '%s'%s", layer.number, layer.name.c_str(), layer.hidden ? " (hidden, skipped)" : "");
  }

  void readTags() {
    trace("TAGS...");
    object_.tags.clear();
    while (in_.remaining() > 0) object_.tags.push_back(in_.readS0());
    object_.tagEntries.assign(object_.tags.size(), TagEntry{});
    tagsNamed_ = false;
  }

  void readPoints() {
    const size_t count = in_.remaining() / 12;
    object_.points.reserve(object_.points.size() + count);
    for (size_t i = 0; i < count; ++i) {
      const float x = in_.readF4();
      const float y = in_.readF4();
      const float z = in_.readF4();
      object_.points.push_back({x, y, z});
    }
    if (!object_.layers.empty()) object_.layers.back().points += uint32_t(count);
    trace("%d points.", int(object_.points.size()));
  }

  // A point index of the current layer, as an index into all points.
  uint32_t readPointIndex() {
    const uint32_t index = in_.readVX();
    const size_t layerPoints = object_.points.size() - layerPointBase_;
    if (index >= layerPoints) fail("Point index %u is past the %zu points.", index, layerPoints);
    return uint32_t(layerPointBase_ + index);
  }

  // A polygon that gave `count` triangles from `first` on.
  void addPolygon(int32_t first, int32_t count) {
    object_.polygonFirstTriangle.push_back(first);
    object_.polygonTriangleCount.push_back(count);
  }

  void readPolygons() {
    const uint32_t type = in_.readID4();
    object_.lastPolygonChunkBase = uint32_t(object_.polygonFirstTriangle.size());
    if (type != id4("FACE")) {
      trace("Unknown polygon type : %s", id4Text(type).text);
      // The polygons are counted, not kept, so that polygon tags of this
      // chunk still find their (absent) triangles.
      uint32_t count = 0;
      while (in_.remaining() >= 2) {
        const uint16_t n = in_.readU2() & kPolygonCountMask;
        bool whole = true;
        for (uint16_t i = 0; i < n && whole; ++i) {
          // A VX index: 4 bytes after a 0xFF, else 2.
          if (in_.remaining() < 2) {
            whole = false;
          } else if (in_.readU1() == 0xFF) {
            if (in_.remaining() < 3) whole = false;
            else in_.skip(3);
          } else {
            in_.skip(1);
          }
        }
        if (!whole) break;
        addPolygon(0, 0);
        ++count;
      }
      object_.lastPolygonChunkCount = count;
      return;
    }

    trace("Reading polygon data...");
    // A triangle takes 8 bytes in the file: room for the usual mesh at once.
    const size_t likely = in_.remaining() / 8;
    object_.triangles.reserve(object_.triangles.size() + likely * 2);
    object_.triangleToPolygon.reserve(object_.triangleToPolygon.size() + likely * 2);
    object_.polygonFirstTriangle.reserve(object_.polygonFirstTriangle.size() + likely);
    object_.polygonTriangleCount.reserve(object_.polygonTriangleCount.size() + likely);
    int skipped = 0;
    int lines = 0;
    uint32_t count = 0;
    std::vector<uint32_t> indices;
    std::vector<int32_t> corners;
    while (in_.remaining() > 0) {
      const uint32_t n = in_.readU2() & kPolygonCountMask;
      // Every index takes at least two bytes.
      if (size_t(n) * 2 > in_.remaining()) fail("%s", kCorruptedLength);
      indices.resize(n);
      for (uint32_t i = 0; i < n; ++i) indices[i] = readPointIndex();
      const uint32_t polygon = uint32_t(object_.polygonFirstTriangle.size());
      ++count;
      if (n == 2) {
        ++lines;
        addPolygon(0, 0);
        continue;
      }
      corners.clear();
      if (n == 3) {
        if (indices[0] == indices[1] || indices[1] == indices[2] || indices[0] == indices[2]) {
          trace("Removing degenerate triangle (%d) !", int(polygon));
          ++skipped;
          addPolygon(0, 0);
          continue;
        }
        corners.assign(indices.begin(), indices.end());
      } else if (n > 3) {
        if (!tessellator().tessellate(object_.points, indices.data(), n, corners)) {
          ++skipped;
          addPolygon(0, 0);
          continue;
        }
      }
      const int32_t first = int32_t(object_.triangles.size());
      for (size_t c = 0; c + 2 < corners.size(); c += 3) {
        object_.triangles.push_back({{corners[c], corners[c + 1], corners[c + 2]}, 0});
        object_.triangleToPolygon.push_back(int32_t(polygon));
      }
      addPolygon(first, int32_t(corners.size() / 3));
    }
    object_.lastPolygonChunkCount = count;
    if (!object_.layers.empty()) object_.layers.back().polygons += count;
    object_.skippedPolygons += skipped;
    object_.skippedLines += lines;
    trace("%d polygons read.", int(count));
    if (skipped > 0) {
      krv::log("** Warning: %d polygons were skipped because they couldn't be properly triangulated.", skipped);
    }
    if (lines > 0) krv::log("** Warning: Lines are not supported (%d lines were skipped).", lines);
  }

  void readPolygonTags() {
    const uint32_t type = in_.readID4();
    if (type != id4("SURF")) {
      trace("Unknown tag type : %s", id4Text(type).text);
      return;
    }
    trace("Polygon surfaces");
    // The tags name their surfaces once per tag list, however many tag
    // chunks follow it.
    for (size_t t = tagsNamed_ ? object_.tags.size() : 0; t < object_.tags.size(); ++t) {
      const std::string key = object_.name + "::" + object_.tags[t];
      const int known = context_.findSurface(key);
      if (known >= 0) {
        trace("Already loaded (%d); discarding.", known);
        object_.tagEntries[t].surface = known;
      } else {
        object_.tagEntries[t].surface = context_.addSurface(key);
        trace("Surface number %d", object_.tagEntries[t].surface);
      }
    }
    tagsNamed_ = true;
    while (in_.remaining() > 0) {
      const uint32_t polygon = in_.readVX();
      const uint16_t tag = in_.readU2();
      if (polygon >= object_.lastPolygonChunkCount) {
        fail("Polygon index %u is past the %u polygons.", polygon, object_.lastPolygonChunkCount);
      }
      if (tag >= object_.tags.size()) fail("Tag index %u is past the %zu tags.", unsigned(tag), object_.tags.size());
      const size_t p = size_t(object_.lastPolygonChunkBase) + polygon;
      const int32_t first = object_.polygonFirstTriangle[p];
      const int32_t count = object_.polygonTriangleCount[p];
      if (count == 0) continue;
      for (int32_t t = first; t < first + count; ++t) object_.triangles[size_t(t)].tag = tag;
      TagEntry& entry = object_.tagEntries[tag];
      entry.used = true;
      context_.surfaces[size_t(entry.surface)].used = true;
    }
  }

  void readClip() {
    const uint32_t index = in_.readU4();
    trace("Image clip %6.6X...", index);
    clipFile_.clear();
    subChunks(Where::kClip, id4("CLIP"));
    if (!clipFile_.empty()) object_.clips[index] = clipFile_;
    clipFile_.clear();
  }

  void readVertexMap() {
    const uint32_t type = in_.readID4();
    const uint16_t dimension = in_.readU2();
    const std::string name = in_.readS0();
    if (type == id4("RGB ") || type == id4("RGBA")) {
      const bool alpha = type == id4("RGBA");
      const uint16_t wanted = alpha ? 4 : 3;
      trace(alpha ? "RGBA VMap : %s" : "RGB VMap : %s", name.c_str());
      if (dimension != wanted) {
        trace(alpha ? "Too much (%d) dimensions in RGBA." : "Too much (%d) dimensions in RGB.", int(dimension));
        return;
      }
      ColorMap& map = object_.colourMaps[name];
      map.name = name;
      while (in_.remaining() > 0) {
        const uint32_t point = readPointIndex();
        Vector4 c;
        c.x = in_.readF4();
        c.y = in_.readF4();
        c.z = in_.readF4();
        c.w = alpha ? in_.readF4() : 1.0f;
        map.set(point, c, object_.points.size(), kNoColour);
      }
    } else if (type == id4("TXUV")) {
      trace("Texture UV VMap : %s", name.c_str());
      if (dimension != 2) {
        trace("Too much (%d) dimensions in TXUV.", int(dimension));
        return;
      }
      UVMap& map = object_.uvMaps[name];
      map.name = name;
      while (in_.remaining() > 0) {
        const uint32_t point = readPointIndex();
        const float u = in_.readF4();
        const float v = in_.readF4();
        map.set(point, {u, v}, object_.points.size(), kNoUV);
      }
    } else {
      trace("Unknown VMAP type : %s", id4Text(type).text);
    }
  }

  void readDiscontinuousMap() {
    const uint32_t type = in_.readID4();
    const uint16_t dimension = in_.readU2();
    const std::string name = in_.readS0();
    trace("VMAD : %s", name.c_str());
    // Polygon numbers refer to the polygon chunk before the map.
    const uint32_t base = object_.lastPolygonChunkBase;
    if (type == id4("RGBA") && dimension == 4) {
      const auto found = object_.colourMaps.find(name);
      if (found == object_.colourMaps.end()) {
        trace("VMAD: no VMAP named '%s' !", name.c_str());
        return;
      }
      ColorMap& map = found->second;
      map.overrides.clear();
      map.overrides.reserve(in_.remaining() / 20);  // bytes of the smallest entry
      map.hasOverrides = true;
      while (in_.remaining() > 0) {
        const uint32_t point = readPointIndex();
        const uint32_t polygon = in_.readVX();
        Vector4 c;
        c.x = in_.readF4();
        c.y = in_.readF4();
        c.z = in_.readF4();
        c.w = in_.readF4();
        map.overrides[ColorMap::key(base + polygon, point)] = c;
      }
    } else if (type == id4("TXUV") && dimension == 2) {
      UVMap& map = object_.uvMaps[name];
      map.name = name;
      map.overrides.clear();
      map.overrides.reserve(in_.remaining() / 12);  // bytes of the smallest entry
      map.hasOverrides = true;
      while (in_.remaining() > 0) {
        const uint32_t point = readPointIndex();
        const uint32_t polygon = in_.readVX();
        const float u = in_.readF4();
        const float v = in_.readF4();
        map.overrides[UVMap::key(base + polygon, point)] = {u, v};
      }
    } else if (type == id4("RGBA")) {
      trace("Wrong (%d) dimensions in RGBA.", int(dimension));
    } else {
      trace("Unknown VMAD type : %s", id4Text(type).text);
    }
  }

  // --- Surfaces -----------------------------------------------------------------------

  void readSurface() {
    const std::string name = in_.readS0();
    const std::string source = in_.readS0();
    const std::string key = object_.name + "::" + name;
    krv::log("Surface : %s ( source : %s)", key.c_str(), source.c_str());
    const int index = context_.findSurface(key);
    if (index < 0) {
      trace("  UNTAGGED !! skipping...");
      return;
    }
    surface_ = context_.surfaces[size_t(index)].surface.get();
    subChunks(Where::kSurface, id4("SURF"));
    surface_ = nullptr;
  }

  // An envelope index after a value; some writers leave it out.
  void skipEnvelope() {
    if (in_.remaining() >= 2) in_.readVX();
  }

  float readValue() {
    const float value = in_.readF4();
    skipEnvelope();
    return value;
  }

  bool surfaceChunk(uint32_t id) {
    Surface& s = *surface_;
    switch (id) {
      case id4("COLR"):
        s.colour.x = in_.readF4();
        s.colour.y = in_.readF4();
        s.colour.z = in_.readF4();
        skipEnvelope();
        return true;
      case id4("DIFF"): s.diffuse = readValue(); return true;
      case id4("LUMI"): s.luminosity = readValue(); return true;
      case id4("SPEC"): s.specular = readValue(); return true;
      case id4("REFL"): s.reflection = readValue(); return true;
      case id4("TRAN"): s.transparency = readValue(); return true;
      case id4("TRNL"): s.translucency = readValue(); return true;
      case id4("SHRP"): s.sharpness = readValue(); return true;
      case id4("BUMP"): s.bump = readValue(); return true;
      case id4("ADTR"): s.additiveTransparency = readValue(); return true;
      case id4("GLOS"): s.glossinessExponent = std::pow(2.0f, 10.0f * readValue() + 2.0f); return true;
      case id4("SMAN"): s.smoothingAngle = in_.readF4(); return true;
      case id4("RFOP"): s.reflectionOptions = in_.readU2(); return true;
      case id4("SIDE"): s.sidedness = in_.readU2(); return true;
      case id4("VCOL"): readVertexColours(s); return true;
      case id4("BLOK"): readBlock(s); return true;
      default: return false;
    }
  }

  void readVertexColours(Surface& s) {
    const float intensity = in_.readF4();
    in_.readVX();
    const uint32_t type = in_.readID4();
    const std::string name = in_.readS0();
    if (type == id4("RGBA") || type == id4("RGB ")) {
      if (object_.colourMaps.count(name) == 0) {
        krv::log("** [WARNING] unknown color vmap : \"%s\"", name.c_str());
      } else {
        s.vertexColourMapName = name;
      }
    } else {
      krv::log("Unsupported color vmap type : %s", id4Text(type).text);
    }
    if (intensity != 1.0f) {
      krv::log("** [WARNING] color vmap intensity was %2.1f%% is forced to 100%%", double(intensity) * 100.0);
    }
  }

  void readBlock(Surface& s) {
    trace("Surface Block...");
    layer_.reset();
    subChunks(Where::kBlock, id4("BLOK"));
    if (layer_ && layer_->enabled) {
      switch (layer_->channel) {
        case id4("COLR"):
          if (s.colourLayers.empty() && layer_->blending != 0) {
            krv::log("** Warning: First color layer has to have 'Normal' Blending mode");
          } else if (s.colourLayers.size() == 1 && layer_->blending != 3) {
            krv::log("** Warning: Second color layer has to have 'Multiply' Blending mode");
          }
          s.colourLayers.push_back(std::move(layer_));
          break;
        case id4("DIFF"): s.diffuseLayers.push_back(std::move(layer_)); break;
        case id4("TRAN"): s.transparencyLayers.push_back(std::move(layer_)); break;
        default: break;
      }
    }
    layer_.reset();
  }

  // --- Texture blocks -----------------------------------------------------------------

  bool blockChunk(uint32_t id, uint32_t parent) {
    TextureLayer* layer = layer_.get();
    switch (id) {
      case id4("IMAP"):
        // Only as the block's header.
        if (parent != id4("BLOK")) return false;
        layer_ = std::make_unique<TextureLayer>();
        {
          const std::string ordinal = in_.readS0();
          trace("Image map texture (%s)...", ordinal.c_str());
        }
        subChunks(Where::kBlock, id4("IMAP"));
        return true;
      case id4("PROC"):
      case id4("GRAD"):
      case id4("SHDR"):
        trace("Unsupported texture type : %s", id4Text(id).text);
        return false;
      case id4("CHAN"): {
        const uint32_t channel = in_.readID4();
        if (layer) {
          layer->channel = channel;
          layer->enabled = true;
        }
        return true;
      }
      case id4("ENAB"): {
        const uint16_t enabled = in_.readU2();
        if (layer) layer->enabled = enabled != 0;
        return true;
      }
      case id4("OPAC"): {
        const uint16_t type = in_.readU2();
        const float opacity = in_.readF4();
        skipEnvelope();
        if (layer) {
          layer->blending = type;
          if (opacity != 1.0f) krv::log("** Warning: opacity different from 100%% is not supported.");
        }
        return true;
      }
      case id4("TMAP"):
        if (parent != id4("BLOK")) return false;
        trace("Mapping parameters...");
        subChunks(Where::kTmap, id4("TMAP"));
        return true;
      case id4("PROJ"): {
        const int projection = in_.readU2();
        if (layer) {
          const bool known = projection == kProjectionPlanar || projection == kProjectionCylindrical ||
                             projection == kProjectionSpherical || projection == kProjectionCubic ||
                             projection == kProjectionUV;
          if (!known) trace("Unknown projection method (%d) !", projection);
          layer->projection = known ? projection : kProjectionUnknown;
        }
        return true;
      }
      case id4("AXIS"): {
        const int axis = in_.readU2();
        if (layer) layer->axis = axis + 1;
        return true;
      }
      case id4("IMAG"): {
        const uint32_t clip = in_.readVX();
        if (layer) {
          const auto found = object_.clips.find(clip);
          if (found == object_.clips.end()) {
            trace("IMAG: undefined clip %6.6X !", clip);
            layer->imageFileName.clear();
          } else {
            trace("IMAG: image found : %s", found->second.c_str());
            layer->imageFileName = found->second;
          }
        }
        return true;
      }
      case id4("WRAP"): {
        const int width = in_.readU2();
        const int height = in_.readU2();
        if (layer) {
          layer->widthWrap = width;
          layer->heightWrap = height;
        }
        return true;
      }
      case id4("VMAP"): {
        const std::string name = in_.readS0();
        if (layer) {
          trace("Using VMAP : %s", name.c_str());
          layer->uvMapName = name;
        }
        return true;
      }
      default: return false;
    }
  }

  bool tmapChunk(uint32_t id) {
    TextureLayer* layer = layer_.get();
    switch (id) {
      case id4("CNTR"):
      case id4("SIZE"): {
        Vector3 v;
        v.x = in_.readF4();
        v.y = in_.readF4();
        v.z = in_.readF4();
        skipEnvelope();
        if (layer) (id == id4("CNTR") ? layer->centre : layer->size) = v;
        return true;
      }
      case id4("ROTA"): {
        const float heading = in_.readF4();
        const float pitch = in_.readF4();
        const float bank = in_.readF4();
        skipEnvelope();
        if (layer) layer->rotation = {pitch * kRadToDeg, heading * kRadToDeg, bank * kRadToDeg};
        return true;
      }
      case id4("CSYS"): {
        const uint16_t system = in_.readU2();
        if (layer) layer->worldCoordinates = system == 1;
        return true;
      }
      default: return false;
    }
  }

  InputStream& in_;
  ImportContext& context_;
  ObjectData& object_;
  Surface* surface_ = nullptr;              // not owned: the context's
  std::unique_ptr<TextureLayer> layer_;     // owned until its block hands it to the surface
  std::string clipFile_;                    // the current clip's file name
  size_t layerPointBase_ = 0;               // the current layer's first point
  bool hiddenLayer_ = false;                // the current layer is hidden
  bool tagsNamed_ = false;                  // the tags of the last tag list have their surfaces
};

// The whole file through the context's search directories, plus a NUL. An
// IFF file says its length in its first eight bytes: the reading stops one
// byte past it, so a file that never ends (a pipe, a device) is read no
// further than the form it announces, and a longer file is still seen as
// one (readObject refuses it).
InputStream readFile(const std::string& name, const ImportContext& context) {
  krv::log("Reading file '%s'..", name.c_str());
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  {
    krv::LogScope scope;
    FILE* file = context.openWithSearch(name, "rb");
    if (file == nullptr) fail("Couldn't open file!!");
    // The size the file system reports is only a first guess for the
    // buffer (a file may change, a directory reports an absurd size).
    long reported = 0;  // bytes
    if (std::fseek(file, 0, SEEK_END) == 0) reported = std::ftell(file);
    std::rewind(file);
    uint8_t header[kIffHeaderBytes];
    size = std::fread(header, 1, sizeof header, file);
    size_t wanted = size;  // bytes: the whole file, then one more
    if (size == sizeof header && std::memcmp(header, "FORM", 4) == 0) {
      const uint64_t form = (uint64_t(header[4]) << 24) | (uint64_t(header[5]) << 16) | (uint64_t(header[6]) << 8) |
                            uint64_t(header[7]);
      if (form + kIffHeaderBytes > kLargestObjectFile) {
        std::fclose(file);
        fail("The object says it is %llu bytes long, more than the %zu MB an object may have.",
             static_cast<unsigned long long>(form + kIffHeaderBytes), size_t(kLargestObjectFile >> 20));
      }
      wanted = size_t(form) + kIffHeaderBytes + 1;
    }
    // The length in the header is not believed for the buffer: it grows as
    // the bytes come, up to that length.
    size_t capacity = std::min(wanted, std::max(kFirstBuffer, reported > 0 ? size_t(reported) + 1 : 0));
    try {
      bytes.reset(new uint8_t[capacity + 1]);
      std::memcpy(bytes.get(), header, size);
      while (size < wanted) {
        if (size == capacity) {
          const size_t larger = std::min(wanted, capacity * 2);
          std::unique_ptr<uint8_t[]> grown(new uint8_t[larger + 1]);
          std::memcpy(grown.get(), bytes.get(), size);
          bytes = std::move(grown);
          capacity = larger;
        }
        const size_t got = std::fread(bytes.get() + size, 1, capacity - size, file);
        if (got == 0) break;
        size += got;
      }
    } catch (const std::bad_alloc&) {
      std::fclose(file);
      fail("Not enough memory to read the object.");
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // A directory opens but does not read.
    if (failed) fail("Couldn't open file!!");
  }
  bytes[size] = 0;
  krv::log("ok!");
  return InputStream(std::move(bytes), size);
}

}  // namespace

FormType readObject(InputStream& in, const std::string& fileName, ImportContext& context, ObjectData& object) {
  const size_t surfacesBefore = context.surfaces.size();
  std::vector<bool> usedBefore;
  for (const SurfaceEntry& entry : context.surfaces) usedBefore.push_back(entry.used);
  try {
    object = ObjectData();
    object.name = fileName;
    if (in.size() < 4 || in.readID4() != id4("FORM")) fail("This is not an IFF-file.");
    const uint32_t formLength = in.readU4();
    if (uint64_t(formLength) + 8 != in.size()) fail("%s", kCorruptedLength);
    const uint32_t type = in.readID4();
    if (type == id4("LWOB")) return FormType::kLWOB;
    if (type != id4("LWO2")) return FormType::kOther;
    try {
      Loader(in, context, object).readForm(formLength);
    } catch (const std::bad_alloc&) {
      // Counts in a damaged file can ask for more than there is.
      fail("Not enough memory to read the object.");
    }
    return FormType::kLWO2;
  } catch (bool) {
    // Nothing of a failed read stays in the context.
    context.truncateSurfaces(surfacesBefore);
    for (size_t i = 0; i < usedBefore.size(); ++i) context.surfaces[i].used = usedBefore[i];
    object = ObjectData();
    throw;
  }
}

FormType readObject(const std::string& fileName, ImportContext& context, ObjectData& object) {
  InputStream in = readFile(fileName, context);
  return readObject(in, fileName, context, object);
}

std::unique_ptr<krv::RobustMesh> loadRobustMesh(const std::string& fileName,
                                                const std::optional<std::string>& searchDirectory) {
  ImportContext context;
  if (searchDirectory) context.searchDirectories.push_back(*searchDirectory);
  ObjectData object;
  if (readObject(fileName, context, object) != FormType::kLWO2) return nullptr;
  return buildMesh(object, context);
}

std::unique_ptr<MeshPrimitive> loadMeshPrimitive(const std::string& fileName, ImportContext& context) {
  const size_t surfacesBefore = context.surfaces.size();
  std::vector<bool> usedBefore;
  for (const SurfaceEntry& entry : context.surfaces) usedBefore.push_back(entry.used);
  ObjectData object;
  const FormType type = readObject(fileName, context, object);
  if (type == FormType::kLWOB) return nullptr;
  try {
    if (type != FormType::kLWO2) fail("This is not LWO file.");
    auto primitive = std::make_unique<MeshPrimitive>(buildMesh(object, context));
    // Slot i draws the triangles of tag i, so every tag names its slot (a
    // tag no triangle uses included), keeping names and slots in step.
    for (const TagEntry& entry : object.tagEntries) {
      const bool known = entry.surface >= 0 && size_t(entry.surface) < context.surfaces.size();
      primitive->addMaterialName(known ? context.surfaces[size_t(entry.surface)].surface->name : std::string());
    }
    primitive->rebuild(true, 0);
    return primitive;
  } catch (bool) {
    context.truncateSurfaces(surfacesBefore);
    for (size_t i = 0; i < usedBefore.size(); ++i) context.surfaces[i].used = usedBefore[i];
    throw;
  }
}

std::unique_ptr<MeshPrimitive> loadMeshPrimitive(const std::string& fileName) {
  ImportContext* context = currentContext();
  if (context == nullptr) fail("No import context for '%s'.", fileName.c_str());
  return loadMeshPrimitive(fileName, *context);
}

}  // namespace LW
