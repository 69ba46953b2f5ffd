// The encodings of the object stream, byte for byte and back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "persistence/persistent_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs `write` against a memory store and returns what it holds; a write failure fails the calling
// test.
Bytes written(const std::function<void(persistent_store&)>& write) {
  persistent_memory store;
  write(store);
  EXPECT_FALSE(store.writeFailed());
  return store.bytes();
}

// Reads with `read` and checks that it used every byte.
template <class F>
auto readAll(const Bytes& bytes, F read) {
  persistent_memory store(bytes);
  auto value = read(store);
  // Unread trailing bytes fail the test, so each decoder must take exactly its own bytes.
  EXPECT_EQ(0u, store.remaining());
  return value;
}

// Returns the exception `read` throws; if it returns normally a failure is recorded and
// exception(0) is returned.
persistent::exception readError(const Bytes& bytes, const std::function<void(persistent_store&)>& read) {
  persistent_memory store(bytes);
  try {
    read(store);
  } catch (persistent::exception e) {
    return e;
  }
  ADD_FAILURE() << "no exception";
  return persistent::exception(0);
}

TEST(PersistentCount, StoredBytes) {
  const struct {
    uint32_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x80}},
      {1, {0x81}},
      {127, {0xFF}},
      {128, {0x00, 0x81}},
      {300, {44, 130}},
      {16383, {0x7F, 0xFF}},
      {16384, {0x00, 0x00, 0x81}},
      {0xFFFFFFFFu, {0x7F, 0x7F, 0x7F, 0x7F, 0x8F}},  // -1
  };
  // Seven bits per byte, lowest group first, with 0x80 set on the last byte: 300 = 44 + 2 * 128
  // gives 44, then 2 | 0x80 = 130.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.bytes, written([&](persistent_store& s) { s.writeCount(c.value); }));
    EXPECT_EQ(c.value, readAll(c.bytes, [](persistent_store& s) { return s.readCount(); }));
  }
  // The same five bytes read as a signed count give -1.
  EXPECT_EQ(-1, readAll(Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x8F},
                        [](persistent_store& s) { return s.readSignedCount(); }));
}

TEST(PersistentCount, MalformedCounts) {
  const struct {
    const char* what;
    Bytes bytes;
    persistent::exception error;
  } cases[] = {
      {"empty", {}, persistent::truncated},
      {"no last byte", {0x01, 0x02}, persistent::truncated},
      {"six bytes", {0, 0, 0, 0, 0, 0x80}, persistent::corrupt},
      {"above 32 bits", {0x7F, 0x7F, 0x7F, 0x7F, 0x9F}, persistent::corrupt},
  };
  // Four bytes carry 28 bits, so the fifth may add only four: 0x8F is the largest last byte and
  // 0x9F would set a 33rd bit. A count may not run to a sixth byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.error, readError(c.bytes, [](persistent_store& s) { s.readCount(); }));
  }
}

TEST(PersistentNumbers, LittleEndianBytes) {
  // Every number is stored low byte first.
  EXPECT_EQ((Bytes{0x34, 0x12}), written([](persistent_store& s) { s.writeU16(0x1234); }));
  EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), written([](persistent_store& s) { s.writeI32(-1); }));
  EXPECT_EQ((Bytes{0x00, 0x00, 0x80, 0x3F}), written([](persistent_store& s) { s.writeFloat(1.0f); }));
  EXPECT_EQ((Bytes{1, 0}), written([](persistent_store& s) {
              s.writeBool(true);
              s.writeBool(false);
            }));
  // Any non-zero byte reads as true.
  EXPECT_TRUE(readAll(Bytes{7}, [](persistent_store& s) { return s.readBool(); }));
  // A NaN keeps its bits.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN never compares equal, so its bits are compared with memcmp.
  const float back = readAll(written([&](persistent_store& s) { s.writeFloat(nan); }),
                             [](persistent_store& s) { return s.readFloat(); });
  EXPECT_EQ(0, std::memcmp(&nan, &back, 4));
}

TEST(PersistentString, BytesThenZero) {
  EXPECT_EQ((Bytes{'c', 'l', 'a', 's', 's', ' ', 'S', 0}),
            written([](persistent_store& s) { s.writeString("class S"); }));
  EXPECT_EQ((Bytes{0}), written([](persistent_store& s) { s.writeString(""); }));
  // Reading stops at the first 0.
  const Bytes two = {'a', 'b', 0, 'c', 0};
  // Both strings come from one store, each read stopping after its own 0.
  persistent_memory store(two);
  EXPECT_EQ("ab", store.readString());
  EXPECT_EQ("c", store.readString());
  // Without its 0 the string is cut short; past the limit it is refused.
  EXPECT_EQ(persistent::truncated, readError(Bytes{'a', 'b'}, [](persistent_store& s) { s.readString(); }));
  // Forty bytes without a 0 pass the 16-byte limit before the data ends, so the error is corrupt,
  // not truncated.
  EXPECT_EQ(persistent::corrupt, readError(Bytes(40, 'x'), [](persistent_store& s) {
              s.maxStringBytes = 16;
              s.readString();
            }));
}

TEST(PersistentMath, VectorsMatricesQuaternionsBoxes) {
  Matrix44 m;
  for (int i = 0; i < 16; ++i) m.m[i] = float(i) * 0.5f - 3.0f;
  const Quaternion q(0.1f, 0.2f, 0.3f, 0.4f);
  AABox box;
  box.extend({-1, -2, -3});
  box.extend({4, 5, 6});
  const Bytes bytes = written([&](persistent_store& s) {
    s.writeVector2({1.5f, -2.5f});
    s.writeVector3({1, 2, 3});
    s.writeVector4({4, 5, 6, 7});
    s.writeQuaternion(q);
    s.writeMatrix(m);
    s.writeBox(box);
    s.writeBox(AABox());
  });
  // A box is one byte plus two Vector3 corners, 25 bytes, even when empty.
  EXPECT_EQ(8u + 12 + 16 + 16 + 64 + 25 + 25, bytes.size());
  // The quaternion goes w first; the matrix in memory order.
  float f;
  // The three vectors take 8 + 12 + 16 = 36 bytes, so the quaternion starts at 36, and its first
  // float is w, 0.1.
  std::memcpy(&f, &bytes[36], 4);
  EXPECT_EQ(0.1f, f);
  // The matrix starts at 36 + 16 = 52, and element 5 is 20 bytes into it.
  std::memcpy(&f, &bytes[52 + 4 * 5], 4);
  EXPECT_EQ(m.m[5], f);
  // The boxes start at 52 + 64 = 116 and 116 + 25 = 141, each with its empty flag first.
  EXPECT_EQ(0, bytes[116]);  // the first box is not empty
  EXPECT_EQ(1, bytes[141]);

  persistent_memory store(bytes);
  // The first Vector2 component is u.
  EXPECT_EQ(1.5f, store.readVector2().u);
  EXPECT_EQ(Vector3(1, 2, 3), store.readVector3());
  EXPECT_EQ(Vector4(4, 5, 6, 7), store.readVector4());
  const Quaternion q2 = store.readQuaternion();
  EXPECT_EQ(0.1f, q2.w);
  EXPECT_EQ(0.4f, q2.z);
  EXPECT_EQ(m, store.readMatrix());
  const AABox box2 = store.readBox();
  EXPECT_EQ(0, box2.empty);
  EXPECT_EQ(box.min, box2.min);
  EXPECT_EQ(box.max, box2.max);
  EXPECT_EQ(1, store.readBox().empty);
  EXPECT_EQ(0u, store.remaining());
}

TEST(PersistentBox, CornersOnlyWhenNotEmpty) {
  // An empty byte with corners: the corners are dropped.
  const Bytes emptyWithCorners = written([](persistent_store& s) {
    s.writeByte(1);
    s.writeVector3({1, 1, 1});
    s.writeVector3({2, 2, 2});
  });
  // readAll shows the corners are still consumed, just not kept, so max stays a default Vector3.
  const AABox a = readAll(emptyWithCorners, [](persistent_store& s) { return s.readBox(); });
  EXPECT_EQ(1, a.empty);
  EXPECT_EQ(Vector3(), a.max);
}

TEST(PersistentLists, U16ListDifferencesWrap) {
  const std::vector<uint16_t> values = {65535, 0, 1, 40000, 2};
  const Bytes bytes = written([&](persistent_store& s) { s.writeU16List(values); });
  // Count 5, first value, then 16-bit differences: 0 - 65535 wraps to 1.
  EXPECT_EQ((Bytes{0x85, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x3F, 0x9C, 0xC2, 0x63}), bytes);
  // Further differences: 40000 - 1 = 39999 = 0x9C3F, and 2 - 40000 wraps to 25538 = 0x63C2, each
  // stored low byte first.
  EXPECT_EQ(values, readAll(bytes, [](persistent_store& s) { return s.readU16List(); }));
  // An empty list is its count alone.
  EXPECT_EQ((Bytes{0x80}), written([](persistent_store& s) { s.writeU16List({}); }));
}

TEST(PersistentLists, IntListFirstValueAsCount) {
  const std::vector<int32_t> values = {-1, 2147483647, -2147483647 - 1, 0, 5};
  const Bytes bytes = written([&](persistent_store& s) { s.writeIntList(values); });
  // Count 5, the first value as a count (-1: five bytes), then four 32-bit differences.
  ASSERT_EQ(1u + 5 + 16, bytes.size());
  // The count 5 as a one-byte count.
  EXPECT_EQ(0x85, bytes[0]);
  // The first value, -1, ends at byte 5 with 0x8F, like the count 0xFFFFFFFF.
  EXPECT_EQ(0x8F, bytes[5]);
  EXPECT_EQ(values, readAll(bytes, [](persistent_store& s) { return s.readIntList(); }));
  // One element: count 1 as 0x81, then 7 as a count, 7 | 0x80.
  EXPECT_EQ((Bytes{0x81, 0x87}), written([](persistent_store& s) { s.writeIntList({7}); }));
}

// The layout, seen in the last check: minimum and maximum as floats, the count, then one 16-bit
// step per value.
TEST(PersistentLists, QuantisedColumns) {
  const struct {
    const char* what;
    std::vector<float> values;
  } cases[] = {
      {"spread", {-2.0f, 0.0f, 3.5f, 1.25f, 10.0f}},
      {"all equal", {4.5f, 4.5f, 4.5f}},
      {"one value", {-7.0f}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = written([&](persistent_store& s) { s.writeQuantisedColumn(c.values); });
    const auto back = readAll(bytes, [&](persistent_store& s) {
      return s.readQuantisedColumn(uint32_t(c.values.size()));
    });
    ASSERT_EQ(c.values.size(), back.size());
    float min = 0, max = 0;
    if (!c.values.empty()) {
      min = *std::min_element(c.values.begin(), c.values.end());
      max = *std::max_element(c.values.begin(), c.values.end());
    }
    // The allowed error is one step of the range divided into 65535.
    for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(c.values[i], back[i], (max - min) / 65535.0f + 1e-6f);
    if (min == max) {
      // max = min, every entry 0, and the minimum comes back exactly.
      for (float v : back) EXPECT_EQ(min, v);
      // From byte 9 on, past two floats and a count under 128 in one byte, every byte is 0.
      for (size_t i = 8 + 1; i < bytes.size(); ++i) EXPECT_EQ(0, bytes[i]);
    }
  }
  // The extremes map to 0 and 65535.
  const Bytes bytes = written([](persistent_store& s) { s.writeQuantisedColumn({1.0f, 3.0f}); });
  // 1.0 and 3.0 as floats, the count 2 as 0x82, then 0 for the minimum and 0xFFFF for the maximum.
  EXPECT_EQ((Bytes{0, 0, 0x80, 0x3F, 0, 0, 0x40, 0x40, 0x82, 0, 0, 0xFF, 0xFF}), bytes);
  // A column of another length than its channel is refused.
  EXPECT_EQ(persistent::corrupt, readError(bytes, [](persistent_store& s) { s.readQuantisedColumn(3); }));
}

TEST(PersistentLists, TrianglesSwitchTo32BitsAt65536Values) {
  const std::vector<int32_t> indices = {0, 65534, 1, 65534, 2, 3};
  // 65535 values fit 16-bit indices: form 0, count 2 for two triangles, then six 2-byte indices.
  const Bytes small = written([&](persistent_store& s) { s.writeTriangles(indices, 65535); });
  EXPECT_EQ(0, small[0]);
  EXPECT_EQ(1u + 1 + 12, small.size());
  EXPECT_EQ(indices, readAll(small, [](persistent_store& s) { return s.readTriangles(65535); }));

  const std::vector<int32_t> wide = {65535, 0, 1, 2, 3, 65535};
  // 65536 values need form 1 with 4-byte entries; the second entry is 0 - 65535 = -65535, stored
  // as 01 00 FF FF.
  const Bytes big = written([&](persistent_store& s) { s.writeTriangles(wide, 65536); });
  // Form 1, two triangles, the first index absolute, the others differences.
  EXPECT_EQ((Bytes{1, 0x82, 0xFF, 0xFF, 0, 0, 0x01, 0x00, 0xFF, 0xFF}), Bytes(big.begin(), big.begin() + 10));
  // Form, count, then six 4-byte entries.
  EXPECT_EQ(1u + 1 + 24, big.size());
  EXPECT_EQ(wide, readAll(big, [](persistent_store& s) { return s.readTriangles(65536); }));
  // No triangles: form and count only.
  EXPECT_EQ((Bytes{1, 0x80}), written([](persistent_store& s) { s.writeTriangles({}, 70000); }));
  // With only 3 values the empty list takes form 0; the form follows the value count alone.
  EXPECT_EQ((Bytes{0, 0x80}), written([](persistent_store& s) { s.writeTriangles({}, 3); }));
}

TEST(PersistentLists, BadTrianglesAreRefused) {
  const struct {
    const char* what;
    Bytes bytes;
    uint32_t valueCount;
    persistent::exception error;
  } cases[] = {
      {"index past the values", {0, 0x83, 0, 0, 1, 0, 3, 0}, 4, persistent::corrupt},
      {"not three per triangle", {0, 0x82, 0, 0, 1, 0}, 4, persistent::corrupt},
      {"negative 32-bit index", {1, 0x81, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0}, 70000, persistent::corrupt},
      {"unknown form", {2, 0x80}, 4, persistent::corrupt},
      {"triangles in an empty channel", {0, 0x83, 0, 0, 0, 0, 0, 0}, 0, persistent::corrupt},
      {"count past the stream", {1, 0x7F, 0x7F, 0x7F, 0x8F}, 70000, persistent::truncated},
  };
  // Each malformed stream must fail with its listed exception.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.error, readError(c.bytes, [&](persistent_store& s) { s.readTriangles(c.valueCount); }));
  }
}

TEST(PersistentLists, CountsLargerThanTheStream) {
  const struct {
    const char* what;
    Bytes bytes;
    std::function<void(persistent_store&)> read;
  } cases[] = {
      {"U16 list", {0x7F, 0x7F, 0x7F, 0x7F, 0x8F, 1, 2}, [](persistent_store& s) { s.readU16List(); }},
      {"Int list", {0x7F, 0x7F, 0x7F, 0x7F, 0x8F, 0x80}, [](persistent_store& s) { s.readIntList(); }},
      {"column", {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x81}, [](persistent_store& s) { s.readQuantisedColumn(16384); }},
      {"byte run", {1, 2, 3}, [](persistent_store& s) { s.readByteArray(4000000000u); }},
      {"counted items", {0x00, 0x81, 0}, [](persistent_store& s) { s.readCountFor(1); }},
  };
  // Each count claims more than the bytes left hold, so the read ends as truncated: the column has
  // eight bytes of minimum and maximum, then the count 16384 in three bytes as in the count table;
  // the last case asks for 128 one-byte items with one byte left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(persistent::truncated, readError(c.bytes, c.read));
  }
}

TEST(PersistentLists, ArrayLimitRefusesCountsBeforeAllocating) {
  // A store that does not know its size (like a compressed file) and never
  // ends: only the limit stops an absurd count.
  struct Endless : persistent_store {
    // Writing stores nothing.
    size_t write(const void*, size_t, size_t) override { return 0; }
    // Every read fills the buffer with 0x80 and reports every item read, so the store never runs
    // out.
    size_t read(void* data, size_t size, size_t count) override {
      std::memset(data, 0x80, size * count);
      return count;
    }
  } store;
  // Arrays above 1 MiB are refused.
  store.maxArrayBytes = 1 << 20;
  EXPECT_EQ(persistent::corrupt, [&] {
    try {
      // 2 MiB is over the limit, so the read fails as corrupt instead of reading the endless
      // bytes.
      store.readByteArray(2u << 20);
    } catch (persistent::exception e) {
      return e;
    }
    return persistent::exception(0);
  }());
  // Below the limit the bytes are read as they come.
  EXPECT_EQ(100000u, store.readByteArray(100000).size());
}

}  // namespace
