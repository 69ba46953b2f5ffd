#pragma once
// Stored objects and the object stream of the scene files (".krv").
//
// Every storable class derives from `persistent`, has a factory registered
// under its stored name (persistence/dynamic_factory.h) and writes and reads its
// fields in `serialize` through a `persistent_store`. A typical field list:
//
//   void Surface::serialize(persistent_store& store, bool writing) {
//     store.transfer(writing, name);          // String
//     store.transfer(writing, colour);        // Vector4
//     store.transferCount(writing, count);    // variable-length count
//     scene = store.transferLink<Scene>(writing, scene);
//   }
//
// Reading never trusts the stream: every read is checked, and a short
// stream, a count the stream cannot hold, a reference that was never
// registered, an unknown class or an object of the wrong class throws a
// `persistent::exception`. After a throw the store is fit only to be
// destroyed; the objects created by the failed read have been deleted.
//
// Ownership of links read from a stream:
// - An owning link (a node's first child, a controller's handler) is read
//   with readOwned / transferOwned: the stream must hold a new object there
//   (tag 0 or 1), never a second reference to an object someone else owns.
// - A non-owning link (a child's parent, a material's scene) is read with
//   readLink / transferLink: the stream must refer to an object already read
//   (tag 0 or 2), never bring in a new one that nobody would own.
// The writer produces exactly that when every object is first written
// through its owner, which is how the scene graph is laid out.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Bounds.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "persistence/dynamic_factory.h"

class persistent_store;

// Base of every stored class.
class persistent {
 public:
  // Thrown by value when a stream cannot be read.
  enum exception {
    bad_version = 1,    // the stored version differs from the class's `version`
    no_such_class = 2,  // no factory knows the stored class name, or the object
                        // read is not of the class required where it stands
    truncated = 3,      // the stream ends before the record does
    no_class_name = 4,  // the stored class name is empty
    corrupt = 5,        // the stream holds what no writer produces: a reference
                        // tag other than 0, 1, 2, a reference to an index never
                        // registered, a malformed count, an index out of range,
                        // a length beyond the store's limits, records nested
                        // deeper than the store allows, bzip2 data that fails
                        // its checks
  };

  // Writes the object's fields when `writing`, reads them otherwise. The
  // base has none.
  virtual void serialize(persistent_store& store, bool writing);
  // The class's format version. Every class uses this one.
  virtual uint16_t version() const;
  virtual ~persistent() = default;
};

// A readable name for an exception value ("truncated"), for messages.
const char* persistentExceptionName(persistent::exception e);

// An object stream with object identity: raw transfer in the derived
// stores, the encodings and object references here.
class persistent_store {
 public:
  virtual ~persistent_store() = default;

  // Raw transfer of `count` elements of `size` bytes. Return the number of
  // whole elements transferred (0 on failure).
  virtual size_t write(const void* data, size_t size, size_t count) = 0;
  virtual size_t read(void* data, size_t size, size_t count) = 0;

  // An object reference: tag 0 (null), 1 (a complete record follows) or 2
  // (the index of an object already read, as a count). The result of a tag 1
  // belongs to the caller; prefer readOwned / readLink, which say whose it is.
  virtual persistent* readObject();
  virtual void writeObject(const persistent* object);

  // Bytes left to read when the store knows (memory), else kUnknownSize
  // (a compressed file). Used to refuse counts the stream cannot hold.
  static constexpr uint64_t kUnknownSize = UINT64_MAX;
  virtual uint64_t remaining() const { return kUnknownSize; }

  // What a failed read means: `truncated` unless the store knows better
  // (a bzip2 reader that met damaged data says `corrupt`).
  virtual persistent::exception readFailure() const { return persistent::truncated; }

  // --- Checked raw transfer ---------------------------------------------------
  // Reads exactly `bytes` bytes or throws readFailure().
  void readBytes(void* data, size_t bytes);
  // Writes `bytes` bytes; a failure is remembered (see writeFailed).
  void writeBytes(const void* data, size_t bytes);
  // True once a write has failed or the writer met something it cannot
  // store; the saver reports the save as failed.
  bool writeFailed() const { return writeFailed_; }
  void markWriteFailed(const char* why);

  // The fewest bytes a complete record takes (a one-letter class name, its 0
  // and the version): the `minBytesEach` of a count of records.
  static constexpr size_t kMinRecordBytes = 4;

  // --- Encodings (all numbers little-endian, floats IEEE single) -------------
  void writeByte(uint8_t v) { writeBytes(&v, 1); }
  uint8_t readByte();
  void writeBool(bool v) { writeByte(v ? 1 : 0); }
  bool readBool() { return readByte() != 0; }
  void writeU16(uint16_t v);
  uint16_t readU16();
  void writeI32(int32_t v);
  int32_t readI32();
  void writeU32(uint32_t v);
  uint32_t readU32();
  void writeFloat(float v);
  float readFloat();
  // A run of up to kMaxFloatRun floats, as consecutive writeFloat calls
  // would store them, without a buffer on the heap.
  static constexpr size_t kMaxFloatRun = 16;
  void writeFloats(const float* values, size_t count);
  void readFloats(float* values, size_t count);

  // Count: 7 bits per byte, lowest group first, the last byte marked with
  // bit 7 (0 is 0x80, 300 is 0x2C 0x82). Signed values go as their unsigned
  // 32-bit pattern (-1 takes five bytes).
  void writeCount(uint32_t v);
  uint32_t readCount();
  int32_t readSignedCount() { return static_cast<int32_t>(readCount()); }
  // A count of items that each take at least `minBytesEach` bytes in the
  // stream: throws `truncated` when the store knows it cannot hold them and
  // `corrupt` when they would pass maxArrayBytes. Use before any loop or
  // allocation driven by a count from the stream.
  uint32_t readCountFor(size_t minBytesEach);
  // The same check for a count read another way (a signed 32-bit key count):
  // `count` items of at least `minBytesEach` bytes must fit what is left.
  void checkCount(uint64_t count, size_t minBytesEach) const;

  // String: its bytes up to the first 0, then one 0 byte.
  void writeString(const std::string& s);
  std::string readString();

  void writeVector2(const Vector2& v);
  Vector2 readVector2();
  void writeVector3(const Vector3& v);
  Vector3 readVector3();
  void writeVector4(const Vector4& v);
  Vector4 readVector4();
  // w first.
  void writeQuaternion(const Quaternion& q);
  Quaternion readQuaternion();
  // 16 floats in memory order.
  void writeMatrix(const Matrix44& m);
  Matrix44 readMatrix();
  // Byte `empty`, minimum corner, maximum corner. On reading the corners are
  // added to an empty box only when the byte is 0.
  void writeBox(const AABox& b);
  AABox readBox();

  // U16 list: count n, then the first value and n - 1 differences to the
  // previous value, 2 bytes each, with 16-bit wrap-around.
  void writeU16List(const std::vector<uint16_t>& values);
  std::vector<uint16_t> readU16List();
  // Int list: count n, the first value as a count, then n - 1 differences to
  // the previous value as signed 32-bit integers.
  void writeIntList(const std::vector<int32_t>& values);
  std::vector<int32_t> readIntList();
  // Quantised float column: minimum and maximum as floats, then a U16 list
  // of the values scaled to 0..65535. Loses precision; all-equal values come
  // back exactly. Reading requires the column to hold `expectedCount` values.
  void writeQuantisedColumn(const std::vector<float>& values);
  std::vector<float> readQuantisedColumn(uint32_t expectedCount);
  // Index triangles of a mesh channel with `valueCount` values (3 indices per
  // triangle): byte 0 and a U16 list below 65536 values, else byte 1, the
  // triangle count and 32-bit differences. Reading checks every index
  // against `valueCount`.
  void writeTriangles(const std::vector<int32_t>& indices, uint32_t valueCount);
  std::vector<int32_t> readTriangles(uint32_t valueCount);
  // `bytes` raw bytes (an embedded file), grown as they arrive.
  void writeByteArray(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> readByteArray(uint32_t bytes);

  // --- Both directions in one call, for serialize ----------------------------
  void transfer(bool writing, uint8_t& v) { if (writing) writeByte(v); else v = readByte(); }
  void transfer(bool writing, bool& v) { if (writing) writeBool(v); else v = readBool(); }
  void transfer(bool writing, float& v) { if (writing) writeFloat(v); else v = readFloat(); }
  void transfer(bool writing, Vector2& v) { if (writing) writeVector2(v); else v = readVector2(); }
  void transfer(bool writing, Vector3& v) { if (writing) writeVector3(v); else v = readVector3(); }
  void transfer(bool writing, Vector4& v) { if (writing) writeVector4(v); else v = readVector4(); }
  void transfer(bool writing, Quaternion& q) { if (writing) writeQuaternion(q); else q = readQuaternion(); }
  void transfer(bool writing, Matrix44& m) { if (writing) writeMatrix(m); else m = readMatrix(); }
  void transfer(bool writing, AABox& b) { if (writing) writeBox(b); else b = readBox(); }
  void transfer(bool writing, std::string& s) { if (writing) writeString(s); else s = readString(); }
  // Fixed 32-bit integers.
  void transferI32(bool writing, int32_t& v) { if (writing) writeI32(v); else v = readI32(); }
  void transferU32(bool writing, uint32_t& v) { if (writing) writeU32(v); else v = readU32(); }
  // Variable-length counts (a signed value as its unsigned pattern).
  void transferCount(bool writing, uint32_t& v) { if (writing) writeCount(v); else v = readCount(); }
  void transferCount(bool writing, int32_t& v) {
    if (writing) writeCount(static_cast<uint32_t>(v)); else v = readSignedCount();
  }
  void transferU16List(bool writing, std::vector<uint16_t>& v) { if (writing) writeU16List(v); else v = readU16List(); }
  void transferIntList(bool writing, std::vector<int32_t>& v) { if (writing) writeIntList(v); else v = readIntList(); }

  // Links (see the top of this file). Writing passes `object` through and
  // returns it; reading returns the object read. An owning link replaces
  // nothing: the caller stores the result.
  template <class T> T* transferOwned(bool writing, T* object);
  template <class T> T* transferLink(bool writing, T* object);

  // --- Object identity --------------------------------------------------------
  // Registers an object written, at the next index; returns the index.
  uint32_t registerWritten(const persistent* object);
  // The index of an object written, or -1 when it has not been.
  int64_t writtenIndex(const persistent* object) const;
  // Registers an object read, at the next index; returns the index.
  uint32_t registerRead(persistent* object);
  // Forgets an object read that has been discarded, so that nothing can
  // resolve to it any more.
  void forgetRead(uint32_t index);
  // The object registered at `index`, or throws `corrupt`.
  persistent* readIndex(uint32_t index) const;
  const std::vector<persistent*>& readObjects() const { return readObjects_; }

  // --- Limits against hostile streams ----------------------------------------
  // Records may nest this deep (each object reference that brings in a new
  // object is one level). Scene nodes read a chain of younger siblings at the
  // level of the eldest, so only the true depth of a tree counts.
  static constexpr int kDefaultMaxDepth = 2000;
  int maxDepth = kDefaultMaxDepth;
  // No single array, string or byte run read may pass this many bytes.
  uint64_t maxArrayBytes = uint64_t(512) << 20;  // bytes
  // No string read may pass this many bytes (names and paths).
  size_t maxStringBytes = size_t(1) << 20;  // bytes

  // Nesting of records being read; readRecord keeps it.
  int depth = 0;

 private:
  // Reads `bytes` bytes after checking them against the limits; grows the
  // result as the bytes arrive when the store does not know its size.
  std::vector<uint8_t> readRaw(uint64_t bytes);

  std::map<const persistent*, uint32_t> writtenIndices_;  // object -> index
  uint32_t writtenCount_ = 0;                            // records written so far
  std::vector<persistent*> readObjects_;                 // not owned: in read order
  bool writeFailed_ = false;
};

// Writes the complete record of `object`: class name, version, then (after
// registering the object under the next index) its fields.
void writeRecord(const persistent& object, persistent_store& store);
// Reads a complete record and returns the new object (owned by the caller).
// Never returns null: a failure throws and frees what it created.
persistent* readRecord(persistent_store& store);

// The two halves of a record, for a reader or writer that walks a chain of
// records nested in each other without nesting its own calls (scene node
// siblings). The head is the class name and version; the object is
// registered when its head is written or read. readRecordHead creates the
// object and checks its version, but reads none of its fields: the caller
// owns the result and calls its serialize. On a failure of that serialize
// the caller must forgetRead(index) as readRecord does.
void writeRecordHead(const persistent& object, persistent_store& store);
persistent* readRecordHead(persistent_store& store, uint32_t& index);

// readRecord that requires class T (else `no_such_class`, the object freed).
template <class T> T* readRecordAs(persistent_store& store);
// An owning link: null (tag 0) or a new object of class T (tag 1).
template <class T> T* readOwned(persistent_store& store);
// A non-owning link: null (tag 0) or an object of class T read before (tag 2).
template <class T> T* readLink(persistent_store& store);
// Writing side of the links: the design's object reference. A link to an
// object not yet written cannot be read back; the store is marked failed.
void writeOwned(persistent_store& store, const persistent* object);
void writeLink(persistent_store& store, const persistent* object);

// --- Implementation of the templates ------------------------------------------

namespace persistent_detail {
// Logs the class mismatch and throws `no_such_class`.
[[noreturn]] void throwWrongClass(const persistent* object, const char* required);
// Tag 0 or 1: the new object or null.
persistent* readOwnedObject(persistent_store& store);
// Tag 0 or 2: the object read before or null.
persistent* readLinkedObject(persistent_store& store);
}  // namespace persistent_detail

template <class T>
T* readRecordAs(persistent_store& store) {
  std::unique_ptr<persistent> object(readRecord(store));
  T* typed = dynamic_cast<T*>(object.get());
  if (!typed) persistent_detail::throwWrongClass(object.get(), typeid(T).name());
  object.release();
  return typed;
}

template <class T>
T* readOwned(persistent_store& store) {
  std::unique_ptr<persistent> object(persistent_detail::readOwnedObject(store));
  if (!object) return nullptr;
  T* typed = dynamic_cast<T*>(object.get());
  if (!typed) persistent_detail::throwWrongClass(object.get(), typeid(T).name());
  object.release();
  return typed;
}

template <class T>
T* readLink(persistent_store& store) {
  persistent* object = persistent_detail::readLinkedObject(store);
  if (!object) return nullptr;
  T* typed = dynamic_cast<T*>(object);
  if (!typed) persistent_detail::throwWrongClass(object, typeid(T).name());
  return typed;
}

template <class T>
T* persistent_store::transferOwned(bool writing, T* object) {
  if (!writing) return readOwned<T>(*this);
  writeOwned(*this, object);
  return object;
}

template <class T>
T* persistent_store::transferLink(bool writing, T* object) {
  if (!writing) return readLink<T>(*this);
  writeLink(*this, object);
  return object;
}
