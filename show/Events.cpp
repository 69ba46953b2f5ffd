/*
 * Firing hands the brush to the active list with the event's scheduled time, so the event no
 * longer owns it.
 */
#include "show/Events.h"

#include "show/ActiveBrushes.h"
#include "show/Brush.h"

namespace krv {

EvtActivateBrush::~EvtActivateBrush() { delete brush_; }

void EvtActivateBrush::fire(float) {
  activeBrushes().activate(brush_, time());
  // Cleared so the destructor does not delete a brush now owned by the list or already deleted by
  // activate.
  brush_ = nullptr;
}

}  // namespace krv
