// krv::RobustMesh: the stored record.
//
//   bounds                        box
//   positions                     value count, x, y, z quantised columns,
//                                 index triangles
//   material count                count
//   material slot per triangle    Int list
//   normals                       value count, 3 raw floats each, index triangles
//   colours                       value count, a count each, index triangles
//   texture coordinate channels   count (at most 8), then per channel:
//                                 value count, u, v quantised columns,
//                                 index triangles
//
// Reading checks every count against the stream and every index against its
// channel, and the finished mesh against validate(): what MeshPrimitive cuts
// into pieces and draws is never out of range.
#include <algorithm>
#include <string>

#include "core/Log.h"
#include "render/RobustMesh.h"

namespace krv {

namespace {

// The fewest stream bytes one value takes in each channel.
constexpr size_t kPositionBytes = 6;  // three U16 column entries
constexpr size_t kNormalBytes = 12;   // three floats
constexpr size_t kColourBytes = 1;    // a one-byte count
constexpr size_t kTexCoordBytes = 4;  // two U16 column entries
// More material slots than this is no mesh a converter makes; refusing them
// keeps a hostile count from sizing the sub-mesh box list.
constexpr uint32_t kMaxMaterialSlots = 65536;

[[noreturn]] void refuse(const std::string& why) {
  krv::log("krv::RobustMesh: %s", why.c_str());
  throw persistent::corrupt;
}

void writeColumns(persistent_store& store, const std::vector<Vector3>& values) {
  std::vector<float> column(values.size());
  for (size_t i = 0; i < values.size(); ++i) column[i] = values[i].x;
  store.writeQuantisedColumn(column);
  for (size_t i = 0; i < values.size(); ++i) column[i] = values[i].y;
  store.writeQuantisedColumn(column);
  for (size_t i = 0; i < values.size(); ++i) column[i] = values[i].z;
  store.writeQuantisedColumn(column);
}

void writeColumns(persistent_store& store, const std::vector<Vector2>& values) {
  std::vector<float> column(values.size());
  for (size_t i = 0; i < values.size(); ++i) column[i] = values[i].u;
  store.writeQuantisedColumn(column);
  for (size_t i = 0; i < values.size(); ++i) column[i] = values[i].v;
  store.writeQuantisedColumn(column);
}

}  // namespace

void RobustMesh::serialize(persistent_store& store, bool writing) {
  if (writing) {
    const std::string problem = validate();
    if (!problem.empty()) {
      // Written anyway (the reader would refuse it); the save is failed.
      store.markWriteFailed(problem.c_str());
    }
    store.writeBox(bounds);
    store.writeCount(uint32_t(positions.values.size()));
    writeColumns(store, positions.values);
    store.writeTriangles(positions.triangles, uint32_t(positions.values.size()));
    store.writeCount(materialCount);
    store.writeIntList(materials);
    store.writeCount(uint32_t(normals.values.size()));
    for (const Vector3& n : normals.values) store.writeVector3(n);
    store.writeTriangles(normals.triangles, uint32_t(normals.values.size()));
    store.writeCount(uint32_t(colours.values.size()));
    for (uint32_t c : colours.values) store.writeCount(c);
    store.writeTriangles(colours.triangles, uint32_t(colours.values.size()));
    const uint32_t channels = std::min(texCoordChannelCount, kMaxTexCoordChannels);
    store.writeCount(channels);
    for (uint32_t i = 0; i < channels; ++i) {
      store.writeCount(uint32_t(texCoords[i].values.size()));
      writeColumns(store, texCoords[i].values);
      store.writeTriangles(texCoords[i].triangles, uint32_t(texCoords[i].values.size()));
    }
    return;
  }

  *this = RobustMesh();
  bounds = store.readBox();

  const uint32_t positionCount = store.readCountFor(kPositionBytes);
  {
    const std::vector<float> x = store.readQuantisedColumn(positionCount);
    const std::vector<float> y = store.readQuantisedColumn(positionCount);
    const std::vector<float> z = store.readQuantisedColumn(positionCount);
    positions.values.resize(positionCount);
    for (uint32_t i = 0; i < positionCount; ++i) positions.values[i] = {x[i], y[i], z[i]};
  }
  positions.triangles = store.readTriangles(positionCount);

  materialCount = store.readCount();
  if (materialCount > kMaxMaterialSlots) refuse("material count " + std::to_string(materialCount));
  materials = store.readIntList();

  const uint32_t normalCount = store.readCountFor(kNormalBytes);
  // Grown as the values arrive: on a compressed file the count is not
  // bounded by the bytes left.
  for (uint32_t i = 0; i < normalCount; ++i) normals.values.push_back(store.readVector3());
  normals.triangles = store.readTriangles(normalCount);

  const uint32_t colourCount = store.readCountFor(kColourBytes);
  for (uint32_t i = 0; i < colourCount; ++i) colours.values.push_back(store.readCount());
  colours.triangles = store.readTriangles(colourCount);

  texCoordChannelCount = store.readCount();
  if (texCoordChannelCount > kMaxTexCoordChannels) {
    refuse(std::to_string(texCoordChannelCount) + " texture coordinate channels");
  }
  for (uint32_t c = 0; c < texCoordChannelCount; ++c) {
    const uint32_t count = store.readCountFor(kTexCoordBytes);
    const std::vector<float> u = store.readQuantisedColumn(count);
    const std::vector<float> v = store.readQuantisedColumn(count);
    texCoords[c].values.resize(count);
    for (uint32_t i = 0; i < count; ++i) texCoords[c].values[i] = {u[i], v[i]};
    texCoords[c].triangles = store.readTriangles(count);
  }

  const std::string problem = validate();
  if (!problem.empty()) refuse(problem);
}

}  // namespace krv
