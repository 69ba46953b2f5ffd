/*
 * Reads a LightWave object into a drawable mesh, prepares its draw data with the option bits and
 * stores it in the process-wide stock under the file name.
 */
#include "show/MeshStock.h"

#include <memory>
#include <utility>

#include "core/Log.h"
#include "lightwave/ObjectReader.h"

namespace krv {

MeshPrimitive* MeshStock::load(const std::string& fileName, const std::optional<std::string>& searchDirectory,
                               uint8_t options) {
  std::unique_ptr<RobustMesh> mesh;
  try {
    mesh = LW::loadRobustMesh(fileName, searchDirectory);
  } catch (bool) {
    log("Error !! the object %s cannot be read", fileName.c_str());
    return nullptr;
  }
  if (!mesh) {
    log("Error !! the object %s is no LightWave 6 object", fileName.c_str());
    return nullptr;
  }
  auto primitive = std::make_unique<MeshPrimitive>(std::move(mesh));
  primitive->rebuild(true, options);
  // If the name is already present, add keeps the earlier mesh, destroys this one and returns the
  // earlier one.
  return add(fileName, primitive.release());
}

MeshStock& meshStock() {
  static MeshStock stock;
  return stock;
}

}  // namespace krv
