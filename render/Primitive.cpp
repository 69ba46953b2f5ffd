// Primitive: material slots and their stored fields.
//
//   sub-mesh boxes      count, then each box
//   material indices    Int list
//   local box           box
//   material names      count, then each string
#include "render/Primitive.h"


namespace {

// A box in the stream: the empty byte and two corners.
constexpr size_t kStoredBoxBytes = 25;  // bytes
// The shortest string: its terminating 0.
constexpr size_t kStoredStringBytes = 1;  // bytes

}  // namespace

Primitive::~Primitive() = default;

void Primitive::prepare() {}

void Primitive::addMaterialName(const std::string& name) {
  materialNames.push_back(name);
  subMeshBoxes.push_back(AABox{});
}

int32_t Primitive::sceneMaterial(int32_t slot) const {
  if (slot < 0 || size_t(slot) >= materialIndices.size()) return -1;
  return materialIndices[size_t(slot)];
}

void Primitive::serialize(persistent_store& store, bool writing) {
  if (writing) {
    store.writeCount(uint32_t(subMeshBoxes.size()));
    for (const AABox& box : subMeshBoxes) store.writeBox(box);
    store.writeIntList(materialIndices);
    store.writeBox(localBox);
    store.writeCount(uint32_t(materialNames.size()));
    for (const std::string& name : materialNames) store.writeString(name);
    return;
  }
  // Grown as the values arrive: a count is checked against the stream, never
  // trusted for a reservation.
  const uint32_t boxes = store.readCountFor(kStoredBoxBytes);
  subMeshBoxes.clear();
  for (uint32_t i = 0; i < boxes; ++i) subMeshBoxes.push_back(store.readBox());
  materialIndices = store.readIntList();
  localBox = store.readBox();
  const uint32_t names = store.readCountFor(kStoredStringBytes);
  materialNames.clear();
  for (uint32_t i = 0; i < names; ++i) materialNames.push_back(store.readString());
}
