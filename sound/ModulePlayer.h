#pragma once
// One loaded tracker module (XM, MOD, S3M, IT and every other format that
// libopenmpt reads), rendered as interleaved stereo floats. It loops for as
// long as it plays: a module is background music that ends only when stopped.
// Not thread-safe on its own: the mixer serialises every call.

#include <memory>
#include <string>

#include "sound/Sound.h"
#include "sound/SoundErrors.h"

namespace openmpt {
class module;
}

namespace krv::sound {

class ModulePlayer {
 public:
  static constexpr int kMaxVolume = 255;
  static constexpr float kFullSeparation = 1.0f;

  // Reads and parses a module file. Returns null and sets `error` to
  // kFileNotFound, kUnknownFileFormat, kFileLoadFailed or kOutOfMemory when
  // it cannot.
  static std::unique_ptr<ModulePlayer> load(const std::string& path, SoundError& error);
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  ModuleType type() const { return type_; }
  // What the decoder noticed while reading the file (a cut file, say), one
  // warning per line; empty for a sound file.
  const std::string& loadWarnings() const { return loadWarnings_; }

  // Linear output gain in 1/255 steps: 255 is the module's own level, 0 is
  // silence.
  void setMasterVolume(int volume);  // 0 to 255
  int masterVolume() const { return masterVolume_; }

  // Stereo width: 1 is the module's own panning, 0 is mono.
  void setPanSeparation(float separation);  // 0 to 1
  float panSeparation() const { return panSeparation_; }

  // Starts from the first order, whether it played before or not.
  void play();
  void stop();
  bool playing() const { return playing_; }
  // Moves to `seconds` from the first order, playing or not, to the sample
  // at `rate`, counted along the loop: past the song's end it has started
  // again from its first order.
  void seek(double seconds, int rate /* Hz */);
  // Seconds from the first order of what it renders next (counted along the
  // loop).
  double position() const { return position_; }

  // Adds `frames` stereo frames of the module at `rate` to `mix` when it
  // plays. `scratch` has room for 2 * frames floats; its contents are lost.
  void mixInto(float* mix, float* scratch, int frames, int rate);

 private:
  struct Parts;
  ModulePlayer(std::unique_ptr<Parts> parts, ModuleType type);

  std::unique_ptr<Parts> parts_;  // owned: the decoder and its log sink
  ModuleType type_;
  int masterVolume_ = kMaxVolume;             // 0 to 255
  float panSeparation_ = kFullSeparation;     // 0 to 1
  bool playing_ = false;
  double position_ = 0.0;  // seconds from the first order
  std::string loadWarnings_;
};

}  // namespace krv::sound
