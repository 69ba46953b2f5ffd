#pragma once
// The system's audio device: interleaved stereo floats at a given rate,
// pulled by the device's own thread from a render function. One backend file
// (sdl_audio.cpp).

#include <cstdint>

namespace krv {

class AudioDevice {
 public:
  // Fills `out` with `frames` stereo frames. Runs on the audio thread.
  using Render = void (*)(void* context, float* out, int frames);

  AudioDevice() = default;
  ~AudioDevice() { close(); }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Starts the audio system and the device: `driver` 0 is the system's
  // default device, n > 0 the n-th device the system lists. False when there
  // is no audio driver or device, or when this device is already open.
  bool open(int driver, int rate /* Hz */, Render render, void* context);
  // Stops the device; when it returns, the render function is not running
  // and will not run again. The caller must not hold a lock that the render
  // function takes.
  void close();
  bool isOpen() const { return device_ != 0; }

 private:
  static void fill(void* self, std::uint8_t* stream, int length /* bytes */);

  std::uint32_t device_ = 0;  // the backend's device id; 0 when closed
  Render render_ = nullptr;
  void* context_ = nullptr;  // not owned: the render function's
};

}  // namespace krv
