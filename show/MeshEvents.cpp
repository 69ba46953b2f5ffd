/*
 * The constructors store the file name; firing releases that name from the process-wide mesh
 * stock, and an absent name does nothing.
 */
#include "show/MeshEvents.h"

#include <utility>

#include "show/MeshStock.h"

namespace krv {

EvtUnloadMesh::EvtUnloadMesh(float time, std::string fileName)
    : TimeLineEvent(time), fileName_(std::move(fileName)) {}

EvtUnloadMesh::EvtUnloadMesh(TimeLine& line, float time, std::string fileName)
    : TimeLineEvent(line, time), fileName_(std::move(fileName)) {}

void EvtUnloadMesh::fire(float) { meshStock().release(fileName_); }

}  // namespace krv
