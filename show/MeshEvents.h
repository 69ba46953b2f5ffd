#pragma once
// The timeline event that empties the mesh stock (the script loads meshes
// itself, before the show starts).

#include <string>

#include "show/TimeLine.h"

namespace krv {

// Releases the mesh of that name from the mesh stock.
class EvtUnloadMesh : public TimeLineEvent {
 public:
  EvtUnloadMesh(float time, std::string fileName);
  EvtUnloadMesh(TimeLine& line, float time, std::string fileName);
  void fire(float showTime) override;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

}  // namespace krv
