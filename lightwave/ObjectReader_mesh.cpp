// The LightWave object reader: a read object into a krv::RobustMesh, with
// corner colours from the surfaces' vertex colour maps and texture
// coordinates from their texture layers.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/Matrix44.h"
#include "lightwave/Failure.h"
#include "lightwave/ObjectReader.h"

namespace LW {

namespace {

constexpr float kPi = 3.14159265359f;
constexpr float kHalfPi = kPi / 2.0f;
constexpr uint8_t kWhite = 255;
// The per-point caches of the texture layers hold at most this many times
// the mesh's points and corners together.
constexpr size_t kPointCacheShare = 4;

// Longitude of (a, b, c) around the b axis, radians.
float longitude(float a, float c) {
  if (c == 0.0f) {
    if (a == 0.0f) return 0.0f;
    return a < 0.0f ? kHalfPi : -kHalfPi;
  }
  const float q = std::atan(a / c);
  return c < 0.0f ? kPi - q : -q;
}

// Longitude and latitude of (a, b, c), radians.
void latitudeLongitude(float a, float b, float c, float& lon, float& lat) {
  if (c == 0.0f && a == 0.0f) {
    lon = 0.0f;
    lat = b == 0.0f ? 0.0f : (b < 0.0f ? -kHalfPi : kHalfPi);
    return;
  }
  lon = longitude(a, c);
  const float r = std::sqrt(a * a + c * c);
  if (r == 0.0f) lat = b < 0.0f ? -kHalfPi : kHalfPi;
  else lat = std::atan(b / r);
}

// The fraction of `s` times `tiling`, when the tiling is not 1.
float tile(float s, float tiling) {
  if (tiling == 1.0f) return s;
  return (s - std::floor(s)) * tiling;
}

Vector2 planar(const Vector3& p, const Vector3& size, int axis) {
  const float s = (axis == kAxisX ? p.z / size.z : p.x / size.x) + 0.5f;
  const float t = 0.5f - (axis == kAxisY ? p.z / size.z : p.y / size.y);
  return {s, t};
}

// The (a, b, c) of the cylindrical and spherical projections for an axis.
void projectionFrame(const Vector3& p, int axis, float& a, float& b, float& c) {
  if (axis == kAxisX) {
    a = p.z; b = p.x; c = -p.y;
  } else if (axis == kAxisY) {
    a = -p.x; b = p.y; c = p.z;
  } else {
    a = -p.x; b = p.z; c = -p.y;
  }
}

// One channel byte: clamped to [0, 1] (not-a-number as 0), times 255, truncated.
uint8_t colourByte(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return uint8_t(c * 255.0f);
}

uint32_t packColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t bytes[4] = {r, g, b, a};
  uint32_t packed;
  std::memcpy(&packed, bytes, sizeof packed);
  return packed;
}

const Surface* surfaceOf(const Triangle& triangle, const ObjectData& object, const ImportContext& context) {
  if (triangle.tag < 0 || size_t(triangle.tag) >= object.tagEntries.size()) return nullptr;
  const int32_t index = object.tagEntries[size_t(triangle.tag)].surface;
  if (index < 0 || size_t(index) >= context.surfaces.size()) return nullptr;
  return context.surfaces[size_t(index)].surface.get();
}

// Object space into a layer's own: the inverse of its rotation
// RotY(heading) . RotX(pitch) . RotZ(bank), that is
// RotZ(-bank) . RotX(-pitch) . RotY(-heading).
Matrix44 layerRotation(const TextureLayer& layer) {
  Matrix44 ry, rx, rz;
  ry.rotationY(-layer.rotation.y);
  rx.rotationX(-layer.rotation.x);
  rz.rotationZ(-layer.rotation.z);
  return rz * rx * ry;
}

// The UV map of a UV-projected layer; the load fails without one.
const UVMap& uvMapOf(const TextureLayer& layer, const ObjectData& object) {
  if (layer.uvMapName.empty()) fail("VMAP name is empty !!");
  const auto found = object.uvMaps.find(layer.uvMapName);
  if (found == object.uvMaps.end()) fail("Unknown VMAP : '%s' !", layer.uvMapName.c_str());
  return found->second;
}

// Texture coordinates with the layer's rotation already made and, for a UV
// projection, its map found.
Vector2 mapCorner(const TextureLayer& layer, const Matrix44& rotation, const UVMap* uvMap, uint32_t polygon,
                  uint32_t pointIndex, const Vector3& point, const Vector3& normal) {
  if (layer.projection == kProjectionUV) {
    const Vector2 uv = uvMap->lookup(polygon, pointIndex, Vector2{0.0f, 0.0f});
    return {uv.u, 1.0f - uv.v};
  }
  const Vector3 p = rotation.transformDirection(point - layer.centre);

  switch (layer.projection) {
    case kProjectionPlanar: return planar(p, layer.size, layer.axis);
    case kProjectionCubic: {
      const float nx = std::fabs(normal.x);
      const float ny = std::fabs(normal.y);
      const float nz = std::fabs(normal.z);
      int axis;
      if (nx >= nz) axis = ny < nx ? kAxisX : kAxisY;
      else axis = ny >= nz ? kAxisY : kAxisZ;
      return planar(p, layer.size, axis);
    }
    case kProjectionCylindrical: {
      float a, b, c;
      projectionFrame(p, layer.axis, a, b, c);
      const float s = tile(1.0f - longitude(a, c) / (2.0f * kPi), layer.widthTiling);
      const float along = layer.axis == kAxisX ? p.x / layer.size.x
                          : layer.axis == kAxisY ? p.y / layer.size.y
                                                  : p.z / layer.size.z;
      return {s, 0.5f - along};
    }
    case kProjectionSpherical: {
      float a, b, c, lon, lat;
      projectionFrame(p, layer.axis, a, b, c);
      latitudeLongitude(a, b, c, lon, lat);
      const float s = tile(1.0f - lon / (2.0f * kPi), layer.widthTiling);
      const float t = tile(0.5f - lat / kPi, layer.heightTiling);
      return {s, t};
    }
    default: fail("Unknown mapping type!!");
  }
}

// Fills a channel from one value per corner, keeping each distinct value
// once in order of first use (as RobustMesh's own filling does, with a hash
// table instead of a tree: the reader makes thousands of corners per file).
template <class T>
void fillChannel(krv::MeshChannel<T>& channel, const std::vector<T>& corners) {
  channel.clear();
  channel.triangles.resize(corners.size());
  size_t slots = 16;
  while (slots < corners.size() * 2) slots *= 2;
  std::vector<int32_t> table(slots, -1);
  for (size_t i = 0; i < corners.size(); ++i) {
    T value = corners[i];
    uint32_t bits[sizeof(T) / 4];
    std::memcpy(bits, &value, sizeof(T));
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t b : bits) hash = (hash ^ b) * 1099511628211ull;
    size_t slot = size_t(hash ^ (hash >> 29)) & (slots - 1);
    for (;;) {
      const int32_t at = table[slot];
      if (at < 0) {
        table[slot] = int32_t(channel.values.size());
        channel.triangles[i] = int32_t(channel.values.size());
        channel.values.push_back(value);
        break;
      }
      if (std::memcmp(&channel.values[size_t(at)], &value, sizeof(T)) == 0) {
        channel.triangles[i] = at;
        break;
      }
      slot = (slot + 1) & (slots - 1);
    }
  }
}

}  // namespace

Vector2 textureCoordinates(const TextureLayer& layer, const ObjectData& object, uint32_t polygon,
                           uint32_t pointIndex, const Vector3& point, const Vector3& normal) {
  const UVMap* uvMap = layer.projection == kProjectionUV ? &uvMapOf(layer, object) : nullptr;
  return mapCorner(layer, layerRotation(layer), uvMap, polygon, pointIndex, point, normal);
}

std::unique_ptr<krv::RobustMesh> buildMesh(const ObjectData& object, const ImportContext& context) {
  const size_t triangleCount = object.triangles.size();
  std::vector<int32_t> indices;
  std::vector<int32_t> slots;
  indices.reserve(triangleCount * 3);
  slots.reserve(triangleCount);
  for (const Triangle& t : object.triangles) {
    indices.insert(indices.end(), t.points, t.points + 3);
    slots.push_back(t.tag);
  }

  // Corner colours: white unless the surface has a vertex colour map.
  const uint32_t white = packColour(kWhite, kWhite, kWhite, kWhite);
  std::vector<uint32_t> colours(triangleCount * 3, white);
  // Texture coordinates: colour layer 0 in channel 0, then diffuse layer 0
  // or else colour layer 1 in the next channel.
  constexpr uint32_t kChannels = krv::RobustMesh::kMaxTexCoordChannels;
  std::vector<Vector2> channels[kChannels];
  uint32_t channelCount = 0;
  // The vertex colour map of the last surface met.
  const Surface* colourSurface = nullptr;
  const ColorMap* colourMap = nullptr;
  // Per layer met: its rotation, made once, and for the projections that
  // depend on the point alone each point's coordinates once computed.
  struct LayerCache {
    Matrix44 rotation;
    const UVMap* uvMap = nullptr;  // not owned: the object's, for a UV projection
    bool byPoint = false;
    std::vector<Vector2> perPoint;
    std::vector<uint8_t> known;  // booleans, per point
  };
  std::unordered_map<const TextureLayer*, LayerCache> cacheOf;
  // Points the caches hold, and how many they may: a few times the mesh.
  size_t cachedPoints = 0;
  const size_t pointCacheBudget = kPointCacheShare * (object.points.size() + triangleCount * 3);
  // The layers of the triangle before (neighbours mostly share a surface).
  const TextureLayer* lastLayer[2] = {nullptr, nullptr};
  LayerCache* lastCache[2] = {nullptr, nullptr};

  for (size_t i = 0; i < triangleCount; ++i) {
    const Triangle& triangle = object.triangles[i];
    const Surface* surface = surfaceOf(triangle, object, context);
    if (surface == nullptr) continue;
    const uint32_t polygon = uint32_t(object.triangleToPolygon[i]);

    if (surface != colourSurface) {
      colourSurface = surface;
      colourMap = nullptr;
      if (!surface->vertexColourMapName.empty()) {
        const auto found = object.colourMaps.find(surface->vertexColourMapName);
        if (found != object.colourMaps.end()) colourMap = &found->second;
      }
    }
    if (colourMap != nullptr) {
      {
        for (int k = 0; k < 3; ++k) {
          const Vector4 c = colourMap->lookup(polygon, uint32_t(triangle.points[k]), Vector4{1, 1, 1, 1});
          colours[i * 3 + size_t(k)] = packColour(colourByte(c.x), colourByte(c.y), colourByte(c.z), colourByte(c.w));
        }
      }
    }

    const TextureLayer* layers[2] = {nullptr, nullptr};
    LayerCache* caches[2] = {nullptr, nullptr};
    uint32_t n = 0;
    if (!surface->colourLayers.empty()) layers[n++] = surface->colourLayers[0].get();
    if (!surface->diffuseLayers.empty()) layers[n++] = surface->diffuseLayers[0].get();
    else if (surface->colourLayers.size() > 1) layers[n++] = surface->colourLayers[1].get();
    if (n == 0) continue;

    // The face normal (P1 - P0) x (P2 - P0), made when a corner needs it.
    bool haveNormal = false;
    Vector3 normal;
    auto faceNormal = [&]() -> const Vector3& {
      if (!haveNormal) {
        const Vector3& p0 = object.points[size_t(triangle.points[0])];
        const Vector3 e1 = object.points[size_t(triangle.points[1])] - p0;
        const Vector3 e2 = object.points[size_t(triangle.points[2])] - p0;
        normal = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        haveNormal = true;
      }
      return normal;
    };
    for (uint32_t c = 0; c < n; ++c) {
      if (layers[c] == lastLayer[c]) {
        caches[c] = lastCache[c];
        continue;
      }
      auto [it, added] = cacheOf.try_emplace(layers[c]);
      LayerCache& cache = it->second;
      if (added) {
        cache.rotation = layerRotation(*layers[c]);
        if (layers[c]->projection == kProjectionUV) cache.uvMap = &uvMapOf(*layers[c], object);
        cache.byPoint = layers[c]->projection == kProjectionPlanar ||
                        layers[c]->projection == kProjectionCylindrical ||
                        layers[c]->projection == kProjectionSpherical;
        // A cache per point for every layer of every surface would cost
        // layers x points: past a few, a layer maps each corner instead.
        if (cache.byPoint && cachedPoints + object.points.size() > pointCacheBudget) cache.byPoint = false;
        if (cache.byPoint) {
          cache.perPoint.resize(object.points.size());
          cache.known.assign(object.points.size(), 0);
          cachedPoints += object.points.size();
        }
      }
      caches[c] = &cache;
      lastLayer[c] = layers[c];
      lastCache[c] = &cache;
    }
    for (uint32_t c = 0; c < n; ++c) {
      if (channels[c].empty()) channels[c].assign(triangleCount * 3, Vector2{0.0f, 0.0f});
      LayerCache& cache = *caches[c];
      for (int k = 0; k < 3; ++k) {
        const uint32_t point = uint32_t(triangle.points[k]);
        Vector2& out = channels[c][i * 3 + size_t(k)];
        if (cache.byPoint && cache.known[point]) {
          out = cache.perPoint[point];
          continue;
        }
        const Vector3& at = object.points[point];
        out = mapCorner(*layers[c], cache.rotation, cache.uvMap, polygon, point, at,
                        layers[c]->projection == kProjectionCubic ? faceNormal() : Vector3{});
        if (cache.byPoint) {
          cache.perPoint[point] = out;
          cache.known[point] = 1;
        }
      }
    }
    channelCount = std::max(channelCount, n);
  }

  auto mesh = std::make_unique<krv::RobustMesh>();
  mesh->setPositions(object.points, std::move(indices), std::move(slots), uint32_t(object.tagEntries.size()));
  fillChannel(mesh->colours, colours);
  for (uint32_t c = 0; c < channelCount; ++c) fillChannel(mesh->texCoords[c], channels[c]);
  mesh->texCoordChannelCount = channelCount;
  return mesh;
}

}  // namespace LW
