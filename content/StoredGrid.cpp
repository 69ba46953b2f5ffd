#include "content/StoredGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "persistence/QuantisedColumn.h"

namespace content {

namespace {

// The top step of the scene file's column form.
constexpr uint16_t kTop = 65535;
// How far (in units in the last place) the largest value may move.
constexpr int kMaxNudges = 256;
// How many steps away the search for a stable step may go.
constexpr int kMaxStepSearch = 1024;

// A maximum that reads back as itself from the top step.
bool stableTop(float min, float max) {
  return quantiseColumnValue(max, min, max) == kTop && dequantiseColumnValue(kTop, min, max) == max;
}

bool allowed(const std::function<bool(float)>& acceptable, float v) { return !acceptable || acceptable(v); }

}  // namespace

void snapToStoredGrid(std::vector<float>& column, const std::function<bool(float)>& acceptable) {
  if (column.empty()) return;
  const auto [lowest, highest] = std::minmax_element(column.begin(), column.end());
  const float originalMin = *lowest;
  const float originalMax = *highest;
  float min = originalMin;
  for (int i = 0; i < kMaxNudges && !allowed(acceptable, min); ++i) min = std::nextafter(min, -INFINITY);
  if (!allowed(acceptable, min)) throw std::runtime_error("no acceptable minimum for a column");
  if (originalMin == originalMax) {
    // Stored as the minimum alone.
    std::fill(column.begin(), column.end(), min);
    return;
  }
  float max = originalMax;
  for (int i = 0; i < kMaxNudges && !(stableTop(min, max) && allowed(acceptable, max)); ++i)
    max = std::nextafter(max, INFINITY);
  if (!stableTop(min, max) || !allowed(acceptable, max)) throw std::runtime_error("no stable grid for a column");
  for (float& v : column) {
    if (v == originalMin) {
      v = min;
      continue;
    }
    if (v == originalMax) {
      v = max;
      continue;
    }
    const int q0 = quantiseColumnValue(v, min, max);
    // The nearest step that reads back as itself: rounding in the float
    // arithmetic leaves runs of steps (up to about a hundred) that fall to
    // the one below.
    bool snapped = false;
    for (int distance = 0; distance <= kMaxStepSearch && !snapped; ++distance)
      for (int q : {q0 - distance, q0 + distance}) {
        if (q < 0 || q > kTop) continue;
        const float d = dequantiseColumnValue(static_cast<uint16_t>(q), min, max);
        if (quantiseColumnValue(d, min, max) == q && allowed(acceptable, d)) {
          v = d;
          snapped = true;
          break;
        }
      }
    if (!snapped) throw std::runtime_error("a value found no stable step");
  }
}

}  // namespace content
