/*
 * Keeps activated brushes in fixed layers, drawn from layer 0 upward and within a layer in
 * activation order. render turns show time into each brush's local time and retires finished
 * brushes, letting them settle first and deleting them only when flagged. clear deletes every
 * brush regardless of its flag.
 */
#include "show/ActiveBrushes.h"

#include "core/Log.h"
#include "show/Brush.h"

namespace krv {

bool ActiveBrushes::activate(Brush* brush, float startTime) {
  if (!brush) return false;
  if (brush->layer < 0 || brush->layer >= kLayerCount) {
    log("Error !! brush layer %d is outside 0..%d: the brush is not shown\n\n", brush->layer, kLayerCount - 1);
    delete brush;
    return false;
  }
  // The start time is stored so each frame's local time counts from it.
  layers_[brush->layer].push_back({startTime, brush});
  return true;
}

void ActiveBrushes::render(float showTime) {
  for (auto& layer : layers_) {
    for (auto it = layer.begin(); it != layer.end();) {
      const float localTime = showTime - it->startTime;
      Brush* brush = it->brush;
      if (brush->isFinished(localTime)) {
        // settle gets the duration rather than localTime, so the final state does not depend on
        // how late the frame came.
        brush->settle(brush->duration);
        if (brush->deleteWhenFinished) delete brush;
        // erase returns the next entry, keeping the loop valid while entries are removed.
        it = layer.erase(it);
        continue;
      }
      brush->render(localTime);
      ++it;
    }
  }
}

void ActiveBrushes::clear() {
  for (auto& layer : layers_) {
    for (Entry& entry : layer) delete entry.brush;
    layer.clear();
  }
}

size_t ActiveBrushes::size() const {
  size_t n = 0;
  for (const auto& layer : layers_) n += layer.size();
  return n;
}

// A function-local static, built on first use and shared by every caller.
ActiveBrushes& activeBrushes() {
  static ActiveBrushes list;
  return list;
}

std::vector<Brush*> ActiveBrushes::layer(int layer) const {
  std::vector<Brush*> brushes;
  if (layer < 0 || layer >= kLayerCount) return brushes;
  for (const Entry& entry : layers_[layer]) brushes.push_back(entry.brush);
  return brushes;
}

}  // namespace krv
