// The audio device on SDL2.
#include "platform/AudioDevice.h"

#include <SDL.h>

namespace krv {
namespace {

constexpr int kStereo = 2;                           // channels
constexpr Uint16 kDeviceBufferFrames = 1024;         // about 23 ms at 44100 Hz
constexpr int kFrameBytes = kStereo * sizeof(float);  // bytes

}  // namespace

bool AudioDevice::open(int driver, int rate, Render render, void* context) {
  if (isOpen()) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const char* deviceName = nullptr;  // not owned: SDL's; null is the default device
  if (driver > 0) {
    deviceName = SDL_GetAudioDeviceName(driver, 0);
    if (deviceName == nullptr) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
  }
  render_ = render;
  context_ = context;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = kStereo;
  wanted.samples = kDeviceBufferFrames;
  wanted.callback = [](void* self, Uint8* stream, int length) { fill(self, stream, length); };
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device really plays.
  device_ = SDL_OpenAudioDevice(deviceName, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::close() {
  if (!isOpen()) return;
  // Joins SDL's audio thread.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::fill(void* self, std::uint8_t* stream, int length) {
  auto* device = static_cast<AudioDevice*>(self);
  device->render_(device->context_, reinterpret_cast<float*>(stream), length / kFrameBytes);
}

}  // namespace krv
