// The stored records of meshes: MeshPrimitive with its Primitive fields and
// krv::RobustMesh, through the memory store; and what reading does with
// damaged records.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "persistence/persistent_memory.h"
#include "render/MeshPrimitive.h"
#include "render/RobustMesh.h"
#include "scene/PersistentClasses.h"

namespace {

// The stored classes' factories, registered as the show's entry does once
// its device exists.
[[maybe_unused]] const bool kStoredClassesRegistered = (registerPersistentClasses(), true);

using Bytes = std::vector<uint8_t>;
using krv::RobustMesh;

// Builds five positions and nine corner indices, so three triangles (0,1,2 / 2,1,3 / 3,1,4), with
// per-triangle materials {0,2,0} out of a count of 3. Material 1 is given no triangles, which is
// why the round trip expects its sub-mesh box to be empty. Every other channel gets one value per
// corner, and there are two texture-coordinate channels.
std::unique_ptr<RobustMesh> sampleMesh() {
  auto mesh = std::make_unique<RobustMesh>();
  mesh->setPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 2}, {4, -1, 3}},
                     {0, 1, 2, 2, 1, 3, 3, 1, 4}, {0, 2, 0}, 3);
  mesh->setCornerColours({0xff0000ffu, 0xff00ff00u, 0xffff0000u, 1, 2, 3, 4, 5, 6});
  mesh->setCornerNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
  mesh->setCornerTexCoords(0, {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}, {1, 1}, {1, 0}, {0.5f, 0.5f}});
  mesh->setCornerTexCoords(1, {{0, 0}, {0, 0}, {0, 0}, {2, 2}, {2, 2}, {2, 2}, {3, 3}, {3, 3}, {3, 3}});
  return mesh;
}

// Three names against material indices {4,-1,7}. rebuild runs before any write, so the pieces
// exist for the round-trip test to compare against the pieces of the read copy.
std::unique_ptr<MeshPrimitive> samplePrimitive() {
  auto primitive = std::make_unique<MeshPrimitive>(sampleMesh());
  primitive->addMaterialName("Stone");
  primitive->addMaterialName("Grass");
  primitive->addMaterialName("Water");
  primitive->materialIndices = {4, -1, 7};
  primitive->rebuild(false, 0);
  return primitive;
}

// A failed write fails the calling test but still returns whatever bytes the store holds.
Bytes writeBytes(const persistent& object) {
  persistent_memory store;
  writeRecord(object, store);
  EXPECT_FALSE(store.writeFailed());
  return store.bytes();
}

// The exception value of reading `bytes` as a record of class T, or 0.
template <class T>
int readFailure(const Bytes& bytes) {
  // Any record that does read is deleted at once; only the thrown value matters to the callers.
  persistent_memory store(bytes);
  try {
    delete readRecordAs<T>(store);
  } catch (persistent::exception e) {
    return e;
  }
  return 0;
}

// The bytes of a krv::RobustMesh record whose fields `write` supplies.
template <class Write>
Bytes meshRecord(Write write) {
  // The same header that the hand-built primitive record in BadMeshFlagAndWrongMeshClassAreRefused
  // writes: the class name string, then a 16-bit zero, then the fields.
  persistent_memory store;
  store.writeString("class krv::RobustMesh");
  store.writeU16(0);
  write(store);
  return store.bytes();
}

// A channel with zero values and an empty triangle list, written with 0 as its index bound.
void writeEmptyChannel(persistent_store& s) {
  s.writeCount(0);
  s.writeTriangles({}, 0);
}

// The outer record must name MeshPrimitive, and the nested mesh must name krv::RobustMesh, each
// exactly and followed by its terminating zero byte.
TEST(MeshRecord, StoredClassNamesAreExact) {
  const std::unique_ptr<MeshPrimitive> primitive = samplePrimitive();
  const Bytes bytes = writeBytes(*primitive);
  // "class MeshPrimitive" is 19 characters, so 20 bytes reach its terminator; c_str then cuts the
  // copy at the first zero byte.
  const std::string start(bytes.begin(), bytes.begin() + 20);
  EXPECT_EQ(std::string(start.c_str()), "class MeshPrimitive");
  const std::string all(bytes.begin(), bytes.end());
  EXPECT_NE(all.find(std::string("class krv::RobustMesh") + '\0'), std::string::npos);
}

TEST(MeshRecord, RoundTripKeepsFieldsAndRebuildsThePieces) {
  const std::unique_ptr<MeshPrimitive> original = samplePrimitive();
  const Bytes bytes = writeBytes(*original);
  persistent_memory store(bytes);
  std::unique_ptr<MeshPrimitive> copy(readRecordAs<MeshPrimitive>(store));
  // The reader must use exactly the bytes the writer produced, neither stopping short nor running
  // past them.
  EXPECT_EQ(store.remaining(), 0u);

  EXPECT_EQ(copy->materialNames, original->materialNames);
  EXPECT_EQ(copy->materialIndices, original->materialIndices);
  // One box per material. Material 1 has no triangles in sampleMesh, so its box is marked empty.
  ASSERT_EQ(copy->subMeshBoxes.size(), 3u);
  EXPECT_EQ(copy->subMeshBoxes[1].empty, 1);
  EXPECT_EQ(copy->localBox.min, original->localBox.min);
  EXPECT_EQ(copy->localBox.max, original->localBox.max);

  const RobustMesh& a = *original->mesh();
  ASSERT_NE(copy->mesh(), nullptr);
  const RobustMesh& b = *copy->mesh();
  EXPECT_EQ(b.materialCount, 3u);
  EXPECT_EQ(b.materials, a.materials);
  EXPECT_EQ(b.positions.triangles, a.positions.triangles);
  ASSERT_EQ(b.positions.values.size(), a.positions.values.size());
  for (size_t i = 0; i < a.positions.values.size(); ++i) {
    // 16-bit quantisation per column.
    EXPECT_NEAR(b.positions.values[i].x, a.positions.values[i].x, 1e-3f);
    EXPECT_NEAR(b.positions.values[i].y, a.positions.values[i].y, 1e-3f);
    EXPECT_NEAR(b.positions.values[i].z, a.positions.values[i].z, 1e-3f);
  }
  EXPECT_EQ(b.normals.triangles, a.normals.triangles);
  ASSERT_EQ(b.normals.values.size(), a.normals.values.size());
  // Normals must come back exactly, unlike positions and texture coordinates, which are compared
  // within a tolerance.
  for (size_t i = 0; i < a.normals.values.size(); ++i) EXPECT_EQ(b.normals.values[i], a.normals.values[i]);
  EXPECT_EQ(b.colours.values, a.colours.values);
  EXPECT_EQ(b.colours.triangles, a.colours.triangles);
  EXPECT_EQ(b.texCoordChannelCount, 2u);
  // Only the u coordinate of each texture value is checked against the tolerance.
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(b.texCoords[c].triangles, a.texCoords[c].triangles);
    ASSERT_EQ(b.texCoords[c].values.size(), a.texCoords[c].values.size());
    for (size_t i = 0; i < a.texCoords[c].values.size(); ++i) {
      EXPECT_NEAR(b.texCoords[c].values[i].u, a.texCoords[c].values[i].u, 1e-3f);
    }
  }

  // The pieces are compared by slot and by triangle and vertex counts only, and each piece read
  // back must pass its own consistency check.
  ASSERT_EQ(copy->pieces().size(), original->pieces().size());
  for (size_t i = 0; i < copy->pieces().size(); ++i) {
    EXPECT_EQ(copy->pieces()[i].materialSlot, original->pieces()[i].materialSlot);
    EXPECT_EQ(copy->pieces()[i].data->triangleCount, original->pieces()[i].data->triangleCount);
    EXPECT_EQ(copy->pieces()[i].data->vertexCount, original->pieces()[i].data->vertexCount);
    EXPECT_TRUE(copy->pieces()[i].data->consistent());
  }
}

// A primitive with no mesh reads back with a null mesh and no pieces, and its material names are
// kept.
TEST(MeshRecord, PrimitiveWithoutMeshRoundTrips) {
  MeshPrimitive empty;
  empty.addMaterialName("only");
  const Bytes bytes = writeBytes(empty);
  persistent_memory store(bytes);
  std::unique_ptr<MeshPrimitive> copy(readRecordAs<MeshPrimitive>(store));
  EXPECT_EQ(copy->mesh(), nullptr);
  EXPECT_TRUE(copy->pieces().empty());
  EXPECT_EQ(copy->materialNames, std::vector<std::string>{"only"});
}

TEST(MeshRecord, LargeChannelsUse32BitIndices) {
  // 65536 positions: the position triangles go as 32-bit differences.
  auto mesh = std::make_unique<RobustMesh>();
  std::vector<Vector3> p(65536);
  // Lays out the 65536 positions as a 256 by 256 grid. The triangles jump between index 0 and
  // index 65535, the largest index possible.
  for (size_t i = 0; i < p.size(); ++i) p[i] = {float(i % 256), float(i / 256), 0};
  mesh->setPositions(p, {0, 65535, 256, 65535, 1, 2}, {0, 0}, 1);
  const Bytes bytes = writeBytes(*mesh);
  persistent_memory store(bytes);
  std::unique_ptr<RobustMesh> copy(readRecordAs<RobustMesh>(store));
  EXPECT_EQ(copy->positions.triangles, mesh->positions.triangles);
  EXPECT_EQ(copy->positions.values.size(), 65536u);
}

// --- Damaged records ------------------------------------------------------------------------

TEST(MeshRecord, CorruptMeshRecordsAreRefused) {
  // One hand-built record, together with the exception value that reading it must throw.
  struct Case {
    const char* name;
    Bytes bytes;
    int expected;
  };
  // Writes three positions with a default box, one quantised column per axis, then the given
  // triangles under a bound of 65535 that has no link to the count of 3.
  auto positions3 = [](persistent_store& s, const std::vector<int32_t>& triangles) {
    s.writeBox(AABox{});
    s.writeCount(3);
    s.writeQuantisedColumn({0, 1, 0});
    s.writeQuantisedColumn({0, 0, 1});
    s.writeQuantisedColumn({0, 0, 0});
    s.writeTriangles(triangles, 65535);  // the writer does not check; the reader must
  };
  // The field order these records follow: positions; the material count and a per-triangle
  // material list; normals; colours; then the texture channel count, with each channel written as
  // a count, two columns and triangles.
  const Case cases[] = {
      {"position index outside the channel",
       meshRecord([&](persistent_store& s) {
         // Index 3 is one past the last of three positions.
         positions3(s, {0, 1, 3});
         s.writeCount(1);
         s.writeIntList({0});
         writeEmptyChannel(s);
         writeEmptyChannel(s);
         s.writeCount(0);
       }),
       persistent::corrupt},
      {"normal triangles for another triangle count",
       meshRecord([&](persistent_store& s) {
         positions3(s, {0, 1, 2});
         s.writeCount(1);
         s.writeIntList({0});
         // One normal, but six corner indices, which make two triangles where the positions have
         // one.
         s.writeCount(1);
         s.writeVector3({0, 0, 1});
         s.writeTriangles({0, 0, 0, 0, 0, 0}, 1);
         writeEmptyChannel(s);
         s.writeCount(0);
       }),
       persistent::corrupt},
      {"material list of the wrong length",
       meshRecord([&](persistent_store& s) {
         positions3(s, {0, 1, 2});
         s.writeCount(1);
         // Two material entries for a mesh of one triangle.
         s.writeIntList({0, 0});
         writeEmptyChannel(s);
         writeEmptyChannel(s);
         s.writeCount(0);
       }),
       persistent::corrupt},
      {"huge material count",
       meshRecord([&](persistent_store& s) {
         positions3(s, {0, 1, 2});
         // The huge count is refused as corrupt, even though a one-entry list follows it.
         s.writeCount(0xfffffff0u);
         s.writeIntList({0});
         writeEmptyChannel(s);
         writeEmptyChannel(s);
         s.writeCount(0);
       }),
       persistent::corrupt},
      {"nine texture channels",
       meshRecord([&](persistent_store& s) {
         positions3(s, {0, 1, 2});
         s.writeCount(1);
         s.writeIntList({0});
         writeEmptyChannel(s);
         writeEmptyChannel(s);
         // No channel data follows, yet the expected failure is corrupt rather than truncated, so
         // the count of nine is refused on its own.
         s.writeCount(9);
       }),
       persistent::corrupt},
      {"texture index outside its channel",
       meshRecord([&](persistent_store& s) {
         positions3(s, {0, 1, 2});
         s.writeCount(1);
         s.writeIntList({0});
         writeEmptyChannel(s);
         writeEmptyChannel(s);
         s.writeCount(1);
         // One channel holding one value, while its triangle uses index 1.
         s.writeCount(1);
         s.writeQuantisedColumn({0});
         s.writeQuantisedColumn({0});
         s.writeTriangles({0, 0, 1}, 65535);
       }),
       persistent::corrupt},
      {"huge position count",
       meshRecord([&](persistent_store& s) {
         // Nothing follows the huge position count, and the read ends as truncated.
         s.writeBox(AABox{});
         s.writeCount(0xfffffff0u);
       }),
       persistent::truncated},
      {"huge normal count",
       meshRecord([&](persistent_store& s) {
         positions3(s, {0, 1, 2});
         s.writeCount(1);
         s.writeIntList({0});
         s.writeCount(0x7ffffff0u);
       }),
       persistent::truncated},
      {"huge colour count",
       meshRecord([&](persistent_store& s) {
         positions3(s, {0, 1, 2});
         s.writeCount(1);
         s.writeIntList({0});
         writeEmptyChannel(s);
         s.writeCount(0x7ffffff0u);
       }),
       persistent::truncated},
  };
  // Each record is read directly as a krv::RobustMesh, not wrapped in a primitive.
  for (const Case& c : cases) EXPECT_EQ(readFailure<RobustMesh>(c.bytes), c.expected) << c.name;
}

TEST(MeshRecord, BadMeshFlagAndWrongMeshClassAreRefused) {
  MeshPrimitive empty;
  Bytes bytes = writeBytes(empty);
  // A primitive without a mesh ends with its mesh flag. A flag of 1 announces a nested mesh
  // record, as below, while a flag of 2 must be refused as corrupt.
  bytes.back() = 2;  // the mesh flag
  EXPECT_EQ(readFailure<MeshPrimitive>(bytes), persistent::corrupt);

  // A primitive record whose mesh record is another primitive.
  persistent_memory store;
  store.writeString("class MeshPrimitive");
  store.writeU16(0);
  // Writes the Primitive base fields directly, then a flag of 1, then a whole MeshPrimitive record
  // where a krv::RobustMesh record is expected.
  empty.Primitive::serialize(store, true);
  store.writeByte(1);
  writeRecord(empty, store);
  EXPECT_EQ(readFailure<MeshPrimitive>(store.bytes()), persistent::no_such_class);
}

// Every cut of a valid record, and a few thousand damaged copies, either
// read into a mesh whose pieces are consistent or throw; never crash.
TEST(MeshRecord, TruncatedAndDamagedRecordsNeverCrash) {
  const std::unique_ptr<MeshPrimitive> original = samplePrimitive();
  const Bytes bytes = writeBytes(*original);
  // Every proper prefix, including the empty one, must throw; none may read as a valid record.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const Bytes cut(bytes.begin(), bytes.begin() + long(n));
    EXPECT_NE(readFailure<MeshPrimitive>(cut), 0) << "prefix of " << n << " bytes";
  }
  // The fixed seed of 5 makes the damage the same on every run.
  std::mt19937 random(5);
  int read = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes damaged = bytes;
    // Between one and four random bytes are overwritten per copy. A byte may receive its old
    // value, so some copies stay intact.
    const int flips = 1 + int(random() % 4);
    for (int f = 0; f < flips; ++f) damaged[random() % damaged.size()] = uint8_t(random());
    persistent_memory store(damaged);
    try {
      std::unique_ptr<MeshPrimitive> copy(readRecordAs<MeshPrimitive>(store));
      ++read;
      if (copy->mesh()) {
        // validate returns an empty string for a mesh that passes.
        EXPECT_EQ(copy->mesh()->validate(), "");
      }
      for (const MeshPrimitive::Piece& piece : copy->pieces()) EXPECT_TRUE(piece.data->consistent());
    } catch (persistent::exception) {
    }
  }
  EXPECT_GT(read, 0) << "some damage (in float values) still reads";
}

}  // namespace
