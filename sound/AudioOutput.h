#pragma once
// The sound library's output: the platform's audio device, with its failures
// as sound-library errors.

#include "platform/AudioDevice.h"
#include "sound/SoundErrors.h"

namespace krv::sound {

class AudioOutput {
 public:
  // Fills `out` with `frames` stereo frames. Runs on the audio thread.
  using Render = AudioDevice::Render;

  // Starts the device: `driver` 0 is the system's default device, n > 0 the
  // n-th device the system lists. Returns kOutputInitFailed when there is no
  // audio driver or device, kOutputInUse when it is already open.
  SoundError open(int driver, int rate /* Hz */, Render render, void* context);
  // Stops the device; when it returns, the render function is not running
  // and will not run again. The caller must not hold a lock that the render
  // function takes.
  void close() { device_.close(); }
  bool isOpen() const { return device_.isOpen(); }

 private:
  AudioDevice device_;
};

}  // namespace krv::sound
