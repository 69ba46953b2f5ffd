// The encodings of the object stream, on top of a store's raw transfer.
#include <algorithm>
#include <cstring>

#include "core/Errors.h"
#include "core/Log.h"
#include "persistence/persistent.h"
#include "persistence/QuantisedColumn.h"

namespace {

// Values below this use 16-bit triangle indices.
constexpr uint32_t kU16IndexLimit = 65536;
constexpr uint8_t kTrianglesU16 = 0;
constexpr uint8_t kTrianglesU32 = 1;
// Bit 7 marks the last byte of a count; the other bits carry 7 value bits.
constexpr uint8_t kCountLastByte = 0x80;
constexpr uint8_t kCountBits = 0x7F;
// A 32-bit count takes at most five bytes; the fifth carries 4 bits.
constexpr int kCountMaxBytes = 5;
constexpr uint8_t kCountFifthByteBits = 0x0F;
// Reads of unknown-size stores grow by this much at a time.
constexpr size_t kReadChunk = size_t(1) << 16;  // bytes

// Bytes go out low byte first, the same order as writeU16 and writeU32, so bulk lists and single
// fields read back alike.
void putU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// getU32 builds the bits from explicit bytes and memcpy carries them into the float, so the result
// does not depend on the host's byte order.
float getFloat(const uint8_t* p) {
  const uint32_t bits = getU32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

// --- Checked raw transfer ---------------------------------------------------------

void persistent_store::readBytes(void* data, size_t bytes) {
  // A zero-length transfer never reaches the store, so empty lists and arrays cost no call.
  if (bytes == 0) return;
  // Asking for `bytes` items of size 1 makes the returned count a byte count; on a short read the
  // store decides between truncated and corrupt, and only truncation is logged here before the
  // throw.
  if (read(data, 1, bytes) != bytes) {
    const persistent::exception e = readFailure();
    if (e == persistent::truncated) krv::log("persistent: the stream ends early (%zu bytes wanted)", bytes);
    throw e;
  }
}

void persistent_store::writeBytes(const void* data, size_t bytes) {
  if (bytes == 0) return;
  // A short write is reported through markWriteFailed instead of an exception thrown from here.
  if (write(data, 1, bytes) != bytes) markWriteFailed("the stream took fewer bytes than given");
}

void persistent_store::checkCount(uint64_t count, size_t minBytesEach) const {
  // A size of 0 counts as 1, so the divisions below never divide by zero.
  const uint64_t each = std::max<uint64_t>(minBytesEach, 1);
  const uint64_t left = remaining();
  // Dividing instead of multiplying keeps count * each from overflowing: 1,000,000 items of 12
  // bytes with 4,000 bytes left gives 4000 / 12 = 333 < 1,000,000, so truncated is thrown before
  // anything is allocated.
  if (left != kUnknownSize && count > left / each) {
    krv::log("persistent: %llu items announced, the stream holds %llu bytes",
             static_cast<unsigned long long>(count), static_cast<unsigned long long>(left));
    throw persistent::truncated;
  }
  // This applies even when the size is unknown, so an absurd count in a compressed file is
  // rejected as corrupt rather than allocated.
  if (count > maxArrayBytes / each) {
    krv::log("persistent: %llu items announced, beyond the %llu-byte limit",
             static_cast<unsigned long long>(count), static_cast<unsigned long long>(maxArrayBytes));
    throw persistent::corrupt;
  }
}

std::vector<uint8_t> persistent_store::readRaw(uint64_t bytes) {
  checkCount(bytes, 1);
  std::vector<uint8_t> out;
  if (remaining() != kUnknownSize) {
    out.resize(size_t(bytes));
    readBytes(out.data(), out.size());
    return out;
  }
  // The size is not known (a compressed file): trust the stream, not the
  // count, and let the buffer grow only with bytes that really arrive.
  while (out.size() < bytes) {
    const size_t start = out.size();
    // Example: 150,000 bytes arrive as 65,536, 65,536, then 18,928; a lying count fails at most
    // one chunk beyond the real data.
    const size_t n = size_t(std::min<uint64_t>(kReadChunk, bytes - start));
    out.resize(start + n);
    readBytes(out.data() + start, n);
  }
  return out;
}

// --- Numbers -----------------------------------------------------------------------

uint8_t persistent_store::readByte() {
  uint8_t v;
  readBytes(&v, 1);
  return v;
}

void persistent_store::writeU16(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  writeBytes(b, 2);
}

uint16_t persistent_store::readU16() {
  uint8_t b[2];
  readBytes(b, 2);
  return getU16(b);
}

void persistent_store::writeU32(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  writeBytes(b, 4);
}

uint32_t persistent_store::readU32() {
  uint8_t b[4];
  readBytes(b, 4);
  return getU32(b);
}

void persistent_store::writeI32(int32_t v) { writeU32(static_cast<uint32_t>(v)); }

int32_t persistent_store::readI32() { return static_cast<int32_t>(readU32()); }

void persistent_store::writeFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  writeU32(bits);
}

float persistent_store::readFloat() {
  uint8_t b[4];
  readBytes(b, 4);
  return getFloat(b);
}

void persistent_store::writeCount(uint32_t v) {
  uint8_t b[kCountMaxBytes];
  int n = 0;
  // Seven bits at a time, lowest first: 300 becomes 0x2C (300 & 0x7F, no marker) then 0x82 (300 >>
  // 7 = 2, with bit 7 set).
  while (v > kCountBits) {
    b[n++] = uint8_t(v & kCountBits);
    v >>= 7;
  }
  b[n++] = uint8_t(v | kCountLastByte);
  writeBytes(b, size_t(n));
}

uint32_t persistent_store::readCount() {
  uint32_t value = 0;
  for (int i = 0; i < kCountMaxBytes; ++i) {
    const uint8_t b = readByte();
    const uint32_t bits = b & kCountBits;
    // Four bytes hold bits 0 to 27, so the fifth may add only bits 28 to 31; more would be shifted
    // out and lost silently.
    if (i == kCountMaxBytes - 1 && bits > kCountFifthByteBits) {
      krv::log("persistent: a count does not fit 32 bits");
      throw persistent::corrupt;
    }
    value |= bits << (7 * i);
    if (b & kCountLastByte) return value;
  }
  krv::log("persistent: a count runs over %d bytes", kCountMaxBytes);
  throw persistent::corrupt;
}

// Reads a count and rejects it before any list of that many items is allocated.
uint32_t persistent_store::readCountFor(size_t minBytesEach) {
  const uint32_t n = readCount();
  checkCount(n, minBytesEach);
  return n;
}

// --- Strings, vectors, matrices, boxes ----------------------------------------------

void persistent_store::writeString(const std::string& s) {
  // Up to the first 0: that is all a reader can get back.
  writeBytes(s.c_str(), std::strlen(s.c_str()) + 1);
}

std::string persistent_store::readString() {
  std::string s;
  for (;;) {
    const uint8_t c = readByte();
    if (c == 0) return s;
    // The limit is checked before appending, so at most maxStringBytes characters are kept, and a
    // string must end with its 0 byte.
    if (s.size() >= maxStringBytes) {
      krv::log("persistent: a string runs over %zu bytes", maxStringBytes);
      throw persistent::corrupt;
    }
    s.push_back(char(c));
  }
}

void persistent_store::writeFloats(const float* values, size_t count) {
  // kMaxFloatRun bounds the stack buffer; all the floats go to the store in one writeBytes call.
  KRV_ASSERT(count <= kMaxFloatRun);
  uint8_t b[4 * kMaxFloatRun];
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    for (int k = 0; k < 4; ++k) b[4 * i + k] = uint8_t(bits >> (8 * k));
  }
  writeBytes(b, 4 * count);
}

void persistent_store::readFloats(float* values, size_t count) {
  KRV_ASSERT(count <= kMaxFloatRun);
  uint8_t b[4 * kMaxFloatRun];
  readBytes(b, 4 * count);
  for (size_t i = 0; i < count; ++i) values[i] = getFloat(b + 4 * i);
}

void persistent_store::writeVector2(const Vector2& v) {
  const float f[] = {v.u, v.v};
  writeFloats(f, 2);
}

Vector2 persistent_store::readVector2() {
  float f[2];
  readFloats(f, 2);
  return {f[0], f[1]};
}

void persistent_store::writeVector3(const Vector3& v) {
  const float f[] = {v.x, v.y, v.z};
  writeFloats(f, 3);
}

Vector3 persistent_store::readVector3() {
  float f[3];
  readFloats(f, 3);
  return {f[0], f[1], f[2]};
}

void persistent_store::writeVector4(const Vector4& v) {
  const float f[] = {v.x, v.y, v.z, v.w};
  writeFloats(f, 4);
}

Vector4 persistent_store::readVector4() {
  float f[4];
  readFloats(f, 4);
  return {f[0], f[1], f[2], f[3]};
}

void persistent_store::writeQuaternion(const Quaternion& q) {
  const float f[] = {q.w, q.x, q.y, q.z};
  writeFloats(f, 4);
}

Quaternion persistent_store::readQuaternion() {
  float f[4];
  readFloats(f, 4);
  return {f[0], f[1], f[2], f[3]};
}

void persistent_store::writeMatrix(const Matrix44& m) { writeFloats(m.m, 16); }

Matrix44 persistent_store::readMatrix() {
  Matrix44 m;
  readFloats(m.m, 16);
  return m;
}

void persistent_store::writeBox(const AABox& box) {
  writeByte(box.empty);
  writeVector3(box.min);
  writeVector3(box.max);
}

AABox persistent_store::readBox() {
  // The corners are read even for an empty box so that the stream stays aligned for the next
  // field.
  const uint8_t empty = readByte();
  const Vector3 min = readVector3();
  const Vector3 max = readVector3();
  AABox box;
  // A non-empty box is rebuilt by extending a default box with both corners rather than by
  // assigning them.
  if (empty == 0) {
    box.extend(min);
    box.extend(max);
  }
  return box;
}

// --- Lists ----------------------------------------------------------------------------

void persistent_store::writeU16List(const std::vector<uint16_t>& values) {
  KRV_ASSERT(values.size() <= UINT32_MAX);
  writeCount(uint32_t(values.size()));
  std::vector<uint8_t> b;
  b.reserve(values.size() * 2);
  uint16_t previous = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    // Each value after the first is stored as its difference modulo 2^16: [10, 12, 5] is written
    // as 10, 2, 65529, and the reader gets 12 + 65529 = 65541, which wraps back to 5.
    putU16(b, i == 0 ? values[0] : uint16_t(values[i] - previous));
    previous = values[i];
  }
  writeBytes(b.data(), b.size());
}

std::vector<uint16_t> persistent_store::readU16List() {
  // Two bytes per value are checked before readRaw allocates, and readRaw checks the byte total
  // again.
  const uint32_t n = readCountFor(2);
  const std::vector<uint8_t> raw = readRaw(uint64_t(n) * 2);
  std::vector<uint16_t> values(n);
  uint16_t previous = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t v = getU16(&raw[2 * size_t(i)]);
    previous = i == 0 ? v : uint16_t(previous + v);
    values[i] = previous;
  }
  return values;
}

void persistent_store::writeIntList(const std::vector<int32_t>& values) {
  KRV_ASSERT(values.size() <= UINT32_MAX);
  writeCount(uint32_t(values.size()));
  // An empty list is only its count; otherwise the first value goes out as a count (a negative one
  // takes five bytes as its uint32 bits), then each following value as a 32-bit wrapping
  // difference from the one before it.
  if (values.empty()) return;
  writeCount(static_cast<uint32_t>(values[0]));
  std::vector<uint8_t> b;
  b.reserve((values.size() - 1) * 4);
  for (size_t i = 1; i < values.size(); ++i)
    putU32(b, static_cast<uint32_t>(values[i]) - static_cast<uint32_t>(values[i - 1]));
  writeBytes(b.data(), b.size());
}

std::vector<int32_t> persistent_store::readIntList() {
  const uint32_t n = readCount();
  if (n == 0) return {};
  // Only the n - 1 differences have a known size (4 bytes each), and the first value is a
  // variable-length count, so that is what is checked.
  checkCount(n - 1, 4);
  uint32_t previous = readCount();
  const std::vector<uint8_t> raw = readRaw(uint64_t(n - 1) * 4);
  std::vector<int32_t> values;
  values.reserve(n);
  values.push_back(static_cast<int32_t>(previous));
  for (uint32_t i = 1; i < n; ++i) {
    // The sum wraps in uint32 exactly as the writer's subtraction did, giving back negative values
    // and large jumps.
    previous += getU32(&raw[4 * size_t(i - 1)]);
    values.push_back(static_cast<int32_t>(previous));
  }
  return values;
}

void persistent_store::writeQuantisedColumn(const std::vector<float>& values) {
  // An empty column writes 0 for both bounds and an empty list.
  float min = 0.0f, max = 0.0f;
  if (!values.empty()) {
    min = max = values[0];
    for (float v : values) {
      min = std::min(min, v);
      max = std::max(max, v);
    }
  }
  // The bounds go out ahead of the codes because the reader needs them to undo
  // quantiseColumnValue.
  writeFloat(min);
  writeFloat(max);
  std::vector<uint16_t> q(values.size());
  for (size_t i = 0; i < values.size(); ++i) q[i] = quantiseColumnValue(values[i], min, max);
  writeU16List(q);
}

std::vector<float> persistent_store::readQuantisedColumn(uint32_t expectedCount) {
  const float min = readFloat();
  const float max = readFloat();
  const std::vector<uint16_t> q = readU16List();
  // The length comes from the caller, for example the vertex count, and must match exactly.
  if (q.size() != expectedCount) {
    krv::log("persistent: a column holds %zu values, %u expected", q.size(), expectedCount);
    throw persistent::corrupt;
  }
  std::vector<float> values(q.size());
  for (size_t i = 0; i < q.size(); ++i) values[i] = dequantiseColumnValue(q[i], min, max);
  return values;
}

void persistent_store::writeTriangles(const std::vector<int32_t>& indices, uint32_t valueCount) {
  KRV_ASSERT(indices.size() % 3 == 0 && indices.size() / 3 <= UINT32_MAX);
  // The 16-bit form keeps indices only when every one is below valueCount; the check is on
  // valueCount, so the caller must keep indices within it.
  if (valueCount < kU16IndexLimit) {
    writeByte(kTrianglesU16);
    std::vector<uint16_t> small(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) small[i] = uint16_t(indices[i]);
    writeU16List(small);
    return;
  }
  writeByte(kTrianglesU32);
  // The 32-bit form counts triangles, not indices, and stores the first index as it is and every
  // later one as a wrapping 32-bit difference.
  writeCount(uint32_t(indices.size() / 3));
  std::vector<uint8_t> b;
  b.reserve(indices.size() * 4);
  for (size_t i = 0; i < indices.size(); ++i)
    putU32(b, i == 0 ? static_cast<uint32_t>(indices[0])
                     : static_cast<uint32_t>(indices[i]) - static_cast<uint32_t>(indices[i - 1]));
  writeBytes(b.data(), b.size());
}

std::vector<int32_t> persistent_store::readTriangles(uint32_t valueCount) {
  const uint8_t form = readByte();
  std::vector<int32_t> indices;
  if (form == kTrianglesU16) {
    const std::vector<uint16_t> small = readU16List();
    if (small.size() % 3 != 0) {
      krv::log("persistent: %zu triangle indices, not a multiple of 3", small.size());
      throw persistent::corrupt;
    }
    indices.assign(small.begin(), small.end());
  } else if (form == kTrianglesU32) {
    // Twelve bytes per triangle: three 4-byte differences.
    const uint32_t triangles = readCountFor(12);
    const std::vector<uint8_t> raw = readRaw(uint64_t(triangles) * 12);
    indices.resize(size_t(triangles) * 3);
    uint32_t previous = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
      const uint32_t v = getU32(&raw[4 * i]);
      previous = i == 0 ? v : previous + v;
      indices[i] = static_cast<int32_t>(previous);
    }
  } else {
    krv::log("persistent: bad triangle index form %u", form);
    throw persistent::corrupt;
  }
  for (int32_t index : indices) {
    // Casting to uint32 makes negative indices fail too: -1 becomes 4294967295, which is never
    // below valueCount.
    if (static_cast<uint32_t>(index) >= valueCount) {
      krv::log("persistent: triangle index %d, the channel has %u values", index, valueCount);
      throw persistent::corrupt;
    }
  }
  return indices;
}

void persistent_store::writeByteArray(const std::vector<uint8_t>& bytes) {
  // No length is written; the reader must know it from elsewhere and pass it to readByteArray,
  // where readRaw checks it against the stream.
  writeBytes(bytes.data(), bytes.size());
}

std::vector<uint8_t> persistent_store::readByteArray(uint32_t bytes) { return readRaw(bytes); }
