// Scene files: the bzip2 stream around the records, plain files, and files
// that are cut short, damaged or not scene files at all.

#include <bzlib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "persistence/persistent_file.h"
#include "persistence/persistent_memory.h"
#include "tests/persistence/PersistentTestClasses.h"

using namespace persist_test;

namespace {

using Bytes = std::vector<uint8_t>;

std::string tempPath(const char* name) {
  return std::string(KRV_BINARY_DIR) + "/persistent_test_" + name;
}

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes compress(const Bytes& plain) {
  unsigned int size = unsigned(plain.size() + plain.size() / 100 + 600);
  Bytes out(size);
  EXPECT_EQ(BZ_OK, BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                            const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                                            unsigned(plain.size()), 9, 0, 30));
  out.resize(size);
  return out;
}

Bytes decompress(const Bytes& packed, size_t limit) {
  unsigned int size = unsigned(limit);
  Bytes out(size);
  EXPECT_EQ(BZ_OK, BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                              const_cast<char*>(reinterpret_cast<const char*>(packed.data())),
                                              unsigned(packed.size()), 0, 0));
  out.resize(size);
  return out;
}

// Reads a root TestScene from `bytes` as a file in memory; the exception
// value, or 0 on success.
int readFailure(Bytes bytes, bool compressed) {
  bytes.push_back(0);  // fmemopen refuses a zero-length buffer; the size below leaves it out
  FILE* f = fmemopen(bytes.data(), bytes.size() - 1, "rb");
  if (!f) return -1;
  persistent_file store(f, 0, compressed);
  try {
    std::unique_ptr<TestScene> scene(readRecordAs<TestScene>(store));
    store.expectEnd();
  } catch (persistent::exception e) {
    return e;
  }
  return 0;
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class PersistentFile : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(0, liveObjects) << "objects leaked or freed twice"; }
};

TEST_F(PersistentFile, RoundTripCompressedAndPlain) {
  for (bool big : {false, true}) {
    std::unique_ptr<TestScene> scene(makeTestScene(big));
    const Bytes record = recordBytes(*scene);
    for (bool compressed : {true, false}) {
      SCOPED_TRACE(std::string(big ? "32-bit indices, " : "16-bit indices, ") + (compressed ? "bzip2" : "plain"));
      const std::string path = tempPath(compressed ? "scene.krv" : "scene.plain");
      ASSERT_TRUE(writeRecordFile(path, *scene, compressed));
      const Bytes stored = fileBytes(path);
      if (compressed) {
        // One bzip2 stream with 900 kB blocks around the bare record: no
        // header, no trailer.
        ASSERT_GE(stored.size(), 4u);
        EXPECT_EQ("BZh9", std::string(stored.begin(), stored.begin() + 4));
        EXPECT_EQ(record, decompress(stored, record.size() + 1));
      } else {
        EXPECT_EQ(record, stored);
      }
      std::unique_ptr<persistent> back = readRecordFile(path, compressed);
      auto* backScene = dynamic_cast<TestScene*>(back.get());
      ASSERT_NE(nullptr, backScene);
      // Written again, the scene gives the same record.
      EXPECT_EQ(recordBytes(*backScene), recordBytes(*std::unique_ptr<TestScene>(
                                             dynamic_cast<TestScene*>(readRecordFile(path, compressed).release()))));
      EXPECT_EQ(backScene->root->firstChild->mesh, backScene->meshes[0]);
      std::remove(path.c_str());
    }
  }
}

TEST_F(PersistentFile, EveryTruncatedPrefixRaisesTruncated) {
  std::unique_ptr<TestScene> scene(makeTestScene());
  const Bytes record = recordBytes(*scene);
  const Bytes packed = compress(record);
  const int alive = liveObjects;  // the scene written
  for (const auto& [bytes, compressed] : {std::pair{packed, true}, std::pair{record, false}}) {
    SCOPED_TRACE(compressed ? "bzip2" : "plain");
    ASSERT_EQ(0, readFailure(bytes, compressed));
    for (size_t n = 0; n < bytes.size(); ++n) {
      ASSERT_EQ(persistent::truncated, readFailure(Bytes(bytes.begin(), bytes.begin() + long(n)), compressed))
          << "prefix of " << n << " bytes";
      ASSERT_EQ(alive, liveObjects);
    }
  }
}

TEST_F(PersistentFile, FilesThatAreNotSceneFiles) {
  std::unique_ptr<TestScene> scene(makeTestScene());
  const Bytes record = recordBytes(*scene);
  Bytes damaged = compress(record);
  damaged[damaged.size() / 2] ^= 0x55;
  Bytes badMagic = compress(record);
  badMagic[3] = '0';
  Bytes leafRoot = compress(recordBytes(TestLeaf()));
  Bytes longer = record;
  longer.push_back(0);
  // "BZh9", the block magic (6 bytes), then the block's CRC: every byte of
  // the record decodes, only the CRC check can tell.
  Bytes crcMismatch = compress(record);
  crcMismatch[10] ^= 0xFF;
  const int alive = liveObjects;  // the scene written
  // bzip2 checks a block's CRC only at its end: damaged data may first come
  // out as wrong bytes, and fail as whatever they break first.
  constexpr int kAnyError = -2;
  const struct {
    const char* what;
    Bytes bytes;
    int error;
  } cases[] = {
      {"empty", {}, persistent::truncated},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, persistent::corrupt},
      {"the plain record without bzip2", record, persistent::corrupt},
      {"damaged bzip2 data", damaged, kAnyError},
      {"bad block size", badMagic, persistent::corrupt},
      {"a leaf, not a scene", leafRoot, persistent::no_such_class},
      {"block CRC mismatch", crcMismatch, persistent::corrupt},
      {"data after the root record", compress(longer), persistent::corrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int error = readFailure(c.bytes, true);
    if (c.error == kAnyError) EXPECT_GT(error, 0);
    else EXPECT_EQ(c.error, error);
    EXPECT_EQ(alive, liveObjects);
  }
  EXPECT_EQ(nullptr, readRecordFile(tempPath("does_not_exist.krv")));
}

TEST_F(PersistentFile, HugeCountInACompressedFileGrowsOnlyWithTheData) {
  // A mesh whose embedded file claims 400 MB and holds 10 bytes. The store
  // cannot know the size of a bzip2 stream, so it must not trust the count.
  const Bytes record = [] {
    persistent_memory s;
    s.writeString("class TestMesh");
    s.writeU16(0);
    s.writeBox(AABox());
    s.writeCount(0);
    for (int i = 0; i < 3; ++i) s.writeQuantisedColumn({});
    s.writeTriangles({}, 0);
    s.writeIntList({});
    s.writeCount(0);
    s.writeU16List({});
    s.writeCount(400u << 20);
    s.writeByteArray(Bytes(10, 7));
    return s.bytes();
  }();
  const std::string path = tempPath("huge.krv");
  writeFile(path, compress(record));
  const long before = peakKilobytes();
  try {
    readRecordFile(path);
    ADD_FAILURE() << "read a mesh that is not there";
  } catch (persistent::exception e) {
    EXPECT_EQ(persistent::truncated, e);
  }
  EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "kilobytes";
  std::remove(path.c_str());
}

TEST_F(PersistentFile, WriteFailuresAreReported) {
  std::unique_ptr<TestScene> scene(makeTestScene(true));
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "bzip2" : "plain");
    // The device is always full: the data cannot reach it.
    EXPECT_FALSE(writeRecordFile("/dev/full", *scene, compressed));
  }
  EXPECT_FALSE(writeRecordFile(tempPath("no/such/dir/scene.krv"), *scene));
  // A class without factory cannot be stored.
  TestUnregistered stray;
  EXPECT_FALSE(writeRecordFile(tempPath("stray.krv"), stray));
  std::remove(tempPath("stray.krv").c_str());
}

TEST_F(PersistentFile, ReadingAndWritingStoresRefuseTheOtherDirection) {
  const std::string path = tempPath("direction.krv");
  {
    persistent_file out(std::fopen(path.c_str(), "wb"), persistent_file::kWriting, true);
    uint8_t b = 0;
    EXPECT_EQ(0u, out.read(&b, 1, 1));
    EXPECT_EQ(1u, out.write(&b, 1, 1));
    EXPECT_TRUE(out.close());
  }
  {
    persistent_file in(std::fopen(path.c_str(), "rb"), 0, true);
    uint8_t b = 1;
    EXPECT_EQ(0u, in.write(&b, 1, 1));
    EXPECT_EQ(1u, in.read(&b, 1, 1));
    EXPECT_EQ(0, b);
    // The stream has ended: no more bytes, and no call out of sequence.
    EXPECT_EQ(0u, in.read(&b, 1, 1));
    EXPECT_EQ(0u, in.read(&b, 1, 1));
  }
  // A store on no file fails every transfer.
  persistent_file none(nullptr, 0, true);
  uint8_t b = 0;
  EXPECT_EQ(0u, none.read(&b, 1, 1));
  std::remove(path.c_str());
}

}  // namespace
