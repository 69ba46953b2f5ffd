/*
 * Sets up the nine channel envelopes and evaluates them into value for one local time.
 */
#include "show/Brush.h"

namespace krv {

Brush::Brush() {
  for (int i = 0; i < kChannelCount; ++i) {
    // Channels 4 to 7 default to 1, the others to 0.
    channels[i].setDefaultValue(i >= 4 && i <= 7 ? 1.0f : 0.0f);
    channels[i].setBehaviours(Envelope::kBehaviourConstant, Envelope::kBehaviourConstant);
  }
}

void Brush::evaluateChannels(float localTime) {
  for (int i = 0; i < kChannelCount; ++i) value[i] = channels[i].evaluate(localTime);
}

}  // namespace krv
