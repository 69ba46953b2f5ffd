#pragma once
// The system's audio device through SDL2: interleaved stereo floats at the
// mixing rate, pulled by SDL's audio thread from a render function.

#include <cstdint>

#include "sound/SoundErrors.h"

namespace krv::sound {

class AudioOutput {
 public:
  // Fills `out` with `frames` stereo frames. Runs on the audio thread.
  using Render = void (*)(void* context, float* out, int frames);

  AudioOutput() = default;
  ~AudioOutput() { close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Starts SDL audio and the device: `driver` 0 is the system's default
  // device, n > 0 the n-th device SDL lists. Returns kOutputInitFailed when
  // there is no audio driver or device.
  SoundError open(int driver, int rate /* Hz */, Render render, void* context);
  // Stops the device; when it returns, the render function is not running
  // and will not run again. The caller must not hold a lock that the render
  // function takes.
  void close();
  bool isOpen() const { return device_ != 0; }

 private:
  static void fill(void* self, std::uint8_t* stream, int length /* bytes */);

  std::uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 when closed
  Render render_ = nullptr;
  void* context_ = nullptr;  // not owned: the render function's
};

}  // namespace krv::sound
