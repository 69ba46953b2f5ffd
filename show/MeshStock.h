#pragma once
// The stock of show meshes: drawable meshes read from LightWave object files,
// keyed by the file name, loaded by the script and released by the
// timeline's events. Brushes look their mesh up by name every frame.
//
// A file that cannot be read (missing, damaged, or an older "LWOB" object)
// adds nothing: the reason goes to the log and load returns null.

#include <cstdint>
#include <optional>
#include <string>

#include "render/MeshPrimitive.h"
#include "show/ObjectStock.h"

namespace krv {

class MeshStock : public ObjectStock<MeshPrimitive> {
 public:
  // Reads the object (searched in `searchDirectory` first when given),
  // builds its mesh, lets it prepare its draw data with the processing
  // option bits of krv::RobustMesh (`options`), and adds it under the file
  // name. Returns the stored mesh (the earlier one when the name was already
  // present), or null.
  MeshPrimitive* load(const std::string& fileName, const std::optional<std::string>& searchDirectory = {},
                      uint8_t options = 0);
};

// The process-wide stock, alive before the program's entry runs.
MeshStock& meshStock();

}  // namespace krv
