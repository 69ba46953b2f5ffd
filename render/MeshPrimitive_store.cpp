// MeshPrimitive: the stored record.
//
//   Primitive fields
//   byte 1 and the complete krv::RobustMesh record, or byte 0
//
// Reading rebuilds the pieces from the mesh (without processing); the mesh
// record has checked every index and count by then.
#include "core/Log.h"
#include "render/MeshPrimitive.h"

// The class is registered in Primitive.cpp (see there).

namespace {

constexpr uint8_t kNoMesh = 0;
constexpr uint8_t kHasMesh = 1;

}  // namespace

void MeshPrimitive::serialize(persistent_store& store, bool writing) {
  Primitive::serialize(store, writing);
  if (writing) {
    store.writeByte(mesh_ ? kHasMesh : kNoMesh);
    if (mesh_) writeRecord(*mesh_, store);
    return;
  }
  const uint8_t hasMesh = store.readByte();
  if (hasMesh != kNoMesh && hasMesh != kHasMesh) {
    krv::log("MeshPrimitive: mesh flag %u", hasMesh);
    throw persistent::corrupt;
  }
  mesh_.reset();
  if (hasMesh == kHasMesh) mesh_.reset(readRecordAs<krv::RobustMesh>(store));
  rebuild(false, 0);
}
