/*
 * Opens the platform device only when none is open, turning its failures into sound errors.
 */
#include "sound/AudioOutput.h"

namespace krv::sound {

SoundError AudioOutput::open(int driver, int rate, Render render, void* context) {
  if (isOpen()) return kOutputInUse;
  return device_.open(driver, rate, render, context) ? kNoError : kOutputInitFailed;
}

}  // namespace krv::sound
