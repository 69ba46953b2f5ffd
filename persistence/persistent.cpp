// Stored objects: complete records, object references and object identity.
#include "persistence/persistent.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "core/Log.h"

// The default has no fields, so such a class stores only its record head (class name and version)
// and reads back default-constructed.
void persistent::serialize(persistent_store&, bool) {}

// readRecordHead compares each stored version with this value, so raising it for a class makes its
// older records fail with bad_version.
uint16_t persistent::version() const { return 0; }

// Gives the name of an exception code for messages; any value not listed gives "unknown".
const char* persistentExceptionName(persistent::exception e) {
  switch (e) {
    case persistent::bad_version: return "bad_version";
    case persistent::no_such_class: return "no_such_class";
    case persistent::truncated: return "truncated";
    case persistent::no_class_name: return "no_class_name";
    case persistent::corrupt: return "corrupt";
  }
  return "unknown";
}

namespace {

// Reference tags in front of an object reference.
constexpr uint8_t kTagNull = 0;
// A record tag is followed by a complete record (class name, version, fields); an index tag is
// followed by a count naming an object already read from this store.
constexpr uint8_t kTagRecord = 1;
constexpr uint8_t kTagIndex = 2;

// Counts one level of record nesting for as long as it lives.
class DepthGuard {
 public:
  // The check comes before the increment and throws from the constructor, so no destructor runs
  // for a refused level and the depth stays balanced.
  explicit DepthGuard(persistent_store& store) : store_(store) {
    if (store_.depth >= store_.maxDepth) {
      krv::log("persistent: records nested deeper than %d", store_.maxDepth);
      throw persistent::corrupt;
    }
    ++store_.depth;
  }
  ~DepthGuard() { --store_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  persistent_store& store_;
};

// The readable C++ name of a type, for messages.
std::string typeName(const char* mangled) {
  int status = 0;
  // On failure the result is null with a nonzero status, and the mangled name is kept; the buffer
  // comes from malloc, hence std::free, which also accepts null.
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = (status == 0 && readable) ? readable : mangled;
  std::free(readable);
  return out;
}

}  // namespace

// --- Object identity ------------------------------------------------------------

uint32_t persistent_store::registerWritten(const persistent* object) {
  // Indices follow the records written, one per record, as the reader
  // numbers them; the map keeps the first index of an object.
  const uint32_t index = writtenCount_++;
  // The counter advances even when the object is already mapped, so the writer's numbering stays
  // in step with the reader's one registerRead per record.
  writtenIndices_.emplace(object, index);
  return index;
}

// Gives -1 for an object not yet written, otherwise the index a later reference will carry.
int64_t persistent_store::writtenIndex(const persistent* object) const {
  const auto it = writtenIndices_.find(object);
  return it == writtenIndices_.end() ? -1 : int64_t(it->second);
}

// The new entry's position is its index, matching the writer's count for the same record.
uint32_t persistent_store::registerRead(persistent* object) {
  readObjects_.push_back(object);
  return uint32_t(readObjects_.size() - 1);
}

void persistent_store::forgetRead(uint32_t index) {
  // Everything registered from `index` on was read inside the discarded
  // object and has gone with it.
  if (index < readObjects_.size()) readObjects_.resize(index);
}

persistent* persistent_store::readIndex(uint32_t index) const {
  // Out-of-range indices and forgotten slots both count as corrupt input.
  if (index >= readObjects_.size() || !readObjects_[index]) {
    krv::log("persistent: reference to object %u, but %zu objects have been read", index,
             readObjects_.size());
    throw persistent::corrupt;
  }
  return readObjects_[index];
}

void persistent_store::markWriteFailed(const char* why) {
  // Only the first reason is logged; later failures just keep the flag set.
  if (!writeFailed_) krv::log("persistent: writing failed: %s", why);
  writeFailed_ = true;
}

// --- Object references ------------------------------------------------------------

persistent* persistent_store::readObject() {
  // Accepts null, new records and back-references alike; readOwnedObject and readLinkedObject each
  // accept only one kind besides null.
  const uint8_t tag = readByte();
  switch (tag) {
    case kTagNull: return nullptr;
    case kTagRecord: return readRecord(*this);
    case kTagIndex: return readIndex(readCount());
    default:
      krv::log("persistent: bad object reference tag %u", tag);
      throw persistent::corrupt;
  }
}

// Writing A twice gives tag 1 and A's record (A registered as, say, 0), then tag 2 and count 0.
void persistent_store::writeObject(const persistent* object) {
  if (!object) {
    writeByte(kTagNull);
    return;
  }
  const int64_t index = writtenIndex(object);
  if (index >= 0) {
    writeByte(kTagIndex);
    writeCount(uint32_t(index));
    return;
  }
  writeByte(kTagRecord);
  writeRecord(*object, *this);
}

// Marking the failure does not stop the write: a repeated owned object still goes out as an index
// reference.
void writeOwned(persistent_store& store, const persistent* object) {
  if (object && store.writtenIndex(object) >= 0)
    store.markWriteFailed("an owned object is written a second time");
  store.writeObject(object);
}

// Likewise, a link to an unwritten object is still written, as a full record.
void writeLink(persistent_store& store, const persistent* object) {
  if (object && store.writtenIndex(object) < 0)
    store.markWriteFailed("a link to an object that has not been written yet");
  store.writeObject(object);
}

namespace persistent_detail {

void throwWrongClass(const persistent* object, const char* required) {
  const dynamic::abstract_factory* f = dynamic::findFactory(typeid(*object));
  krv::log("persistent: \"%s\" where a %s is required", f ? f->className() : "?",
           typeName(required).c_str());
  throw persistent::no_such_class;
}

persistent* readOwnedObject(persistent_store& store) {
  const uint8_t tag = store.readByte();
  if (tag == kTagNull) return nullptr;
  if (tag == kTagRecord) return readRecord(store);
  krv::log(tag == kTagIndex ? "persistent: an owning link refers to an object read before"
                            : "persistent: bad object reference tag");
  throw persistent::corrupt;
}

persistent* readLinkedObject(persistent_store& store) {
  const uint8_t tag = store.readByte();
  if (tag == kTagNull) return nullptr;
  if (tag == kTagIndex) return store.readIndex(store.readCount());
  krv::log(tag == kTagRecord ? "persistent: a link brings in a new object that nothing owns"
                             : "persistent: bad object reference tag");
  throw persistent::corrupt;
}

}  // namespace persistent_detail

// --- Complete records ---------------------------------------------------------------

void writeRecordHead(const persistent& object, persistent_store& store) {
  const dynamic::abstract_factory* f = dynamic::findFactory(typeid(object));
  if (!f) {
    krv::log("persistent: class %s has no factory and cannot be stored",
             typeName(typeid(object).name()).c_str());
    store.markWriteFailed("a class without factory");
    throw persistent::no_such_class;
  }
  // The head is the class name, then the version, then registration; the index is taken before
  // serialize, so fields referring back to this object resolve to it.
  store.writeString(f->className());
  store.writeU16(object.version());
  store.registerWritten(&object);
}

void writeRecord(const persistent& object, persistent_store& store) {
  writeRecordHead(object, store);
  // serialize both reads and writes, hence not const; writing leaves the
  // object unchanged.
  const_cast<persistent&>(object).serialize(store, true);
}

persistent* readRecordHead(persistent_store& store, uint32_t& index) {
  const std::string name = store.readString();
  if (name.empty()) {
    krv::log("persistent: record without class name");
    throw persistent::no_class_name;
  }
  std::unique_ptr<persistent> object(dynamic::create(name.c_str()));
  if (!object) {
    krv::log("persistent: no factory for \"%s\"", name.c_str());
    throw persistent::no_such_class;
  }
  // Registered before its fields, so references from inside them resolve.
  index = store.registerRead(object.get());
  try {
    uint8_t bytes[2];
    if (store.read(bytes, 1, 2) != 2) {
      krv::log("persistent: \"%s\" has no version", name.c_str());
      throw store.readFailure();
    }
    // The version is two bytes, low byte first: bytes 0x02, 0x01 read as 0x0102 = 258.
    const uint16_t version = uint16_t(bytes[0] | (bytes[1] << 8));
    if (version != object->version()) {
      krv::log("persistent: \"%s\" has version %u, expected %u", name.c_str(), version,
               object->version());
      throw persistent::bad_version;
    }
  } catch (...) {
    // Unregisters the object before unwinding; the unique_ptr then deletes it.
    store.forgetRead(index);
    throw;
  }
  return object.release();
}

persistent* readRecord(persistent_store& store) {
  // The guard lives across serialize, so records nested inside this one's fields count one level
  // deeper.
  DepthGuard nesting(store);
  uint32_t index = 0;
  std::unique_ptr<persistent> object(readRecordHead(store, index));
  try {
    object->serialize(store, false);
  } catch (...) {
    // Drops this object's registration and every one made after it while its fields were read.
    store.forgetRead(index);
    throw;
  }
  return object.release();
}
