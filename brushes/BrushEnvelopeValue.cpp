/*
 * Writes the envelope's value at the local time into target when it is set.
 */
#include "brushes/BrushEnvelopeValue.h"

namespace krv {

void BrushEnvelopeValue::render(float localTime) {
  if (target) *target = envelope.evaluate(localTime);
}

}  // namespace krv
