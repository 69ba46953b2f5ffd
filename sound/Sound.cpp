/*
 * Implements the FSOUND and FMUSIC entry points over one process-wide Library that holds the
 * mixer, the audio output and the last error code. Each call checks that the library runs,
 * forwards a handle to the mixer, and turns the mixer's SoundError into a bool through succeeded,
 * which stores any failure for FSOUND_GetError. FSOUND_Init starts the mixer and then opens the
 * output with renderMix, so the audio thread pulls mixed frames from the mixer. FSOUND_Close
 * closes the output before it clears the mixer.
 */
#include "sound/Sound.h"

#include <atomic>

#include "platform/Paths.h"
#include "sound/AudioOutput.h"
#include "sound/Mixer.h"
#include "sound/ModulePlayer.h"
#include "sound/StreamPlayer.h"

using namespace krv::sound;

namespace {

constexpr float kLibraryVersion = 3.33f;
// FSOUND_Init accepts rates from 8000 to 192000 Hz inclusive: 44100 passes, and 7999 fails with
// kInvalidParameter.
constexpr int kMinMixRate = 8000;    // Hz
constexpr int kMaxMixRate = 192000;  // Hz
// Upper bound on maxSoftwareChannels; the lower bound is 1.
constexpr int kMaxChannels = 1024;

// The process-wide library. Its members are destroyed output first, so the
// audio thread has stopped before the mixer goes, even when the program
// never called FSOUND_Close.
struct Library {
  Mixer mixer;
  AudioOutput output;
  std::atomic<int> lastError{kNoError};
  // Written only by the thread that calls FSOUND_Init and FSOUND_Close, read
  // by every call (a stream callback's included).
  std::atomic<bool> initialised{false};
  // Owned by the thread that calls FSOUND_Init.
  int outputType = 0;
  int driver = 0;

  ~Library() { output.close(); }
};

Library& library() {
  // A function-local static, built on the first call to any entry point and destroyed at program
  // exit.
  static Library instance;
  return instance;
}

// Adapter handed to the output by FSOUND_Init: the opaque pointer is &lib.mixer, so each audio
// callback renders `frames` frames of the mix into `out`.
void renderMix(void* mixer, float* out, int frames) {
  static_cast<Mixer*>(mixer)->render(out, frames);
}

// Records `error` when it is one; true when there was none.
bool succeeded(SoundError error) {
  if (error == kNoError) return true;
  // lastError keeps only the latest failure; a success never clears it.
  library().lastError.store(error);
  return false;
}

// Every call but the set-up ones needs the library running.
bool running() {
  Library& lib = library();
  // When the library is not initialised, succeeded records kNotInitialised and returns false, so
  // the caller fails with that code.
  return lib.initialised || succeeded(kNotInitialised);
}

// A position the mixer gave (milliseconds), recording an unknown handle (-1)
// as the caller's error.
int reportedTime(int milliseconds) {
  // The -1 is still returned, so the caller gets both the sentinel and kInvalidParameter.
  if (milliseconds < 0) succeeded(kInvalidParameter);
  return milliseconds;
}

}  // namespace

float FSOUND_GetVersion() { return kLibraryVersion; }

bool FSOUND_SetOutput(int outputType) {
  Library& lib = library();
  // After Init this fails with kAlreadyInitialised; the output type itself is stored unchecked.
  if (lib.initialised) return succeeded(kAlreadyInitialised);
  lib.outputType = outputType;
  return true;
}

bool FSOUND_SetDriver(int driver) {
  Library& lib = library();
  if (lib.initialised) return succeeded(kAlreadyInitialised);
  // Negative drivers are rejected; 0 and above are stored for the output to open at Init.
  if (driver < 0) return succeeded(kInvalidParameter);
  lib.driver = driver;
  return true;
}

bool FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned /*flags*/) {
  Library& lib = library();
  if (lib.initialised) return succeeded(kAlreadyInitialised);
  if (mixRate < kMinMixRate || mixRate > kMaxMixRate || maxSoftwareChannels < 1 ||
      maxSoftwareChannels > kMaxChannels) {
    return succeeded(kInvalidParameter);
  }
  // The mixer is started first so that it is ready before the opened output can call renderMix.
  lib.mixer.start(mixRate, maxSoftwareChannels);
  // On failure the output's error is recorded and initialised stays false, so later calls fail
  // with kNotInitialised.
  if (!succeeded(lib.output.open(lib.driver, mixRate, renderMix, &lib.mixer))) return false;
  lib.initialised = true;
  return true;
}

void FSOUND_Close() {
  Library& lib = library();
  // The audio thread stops first: it must not be mixing what is freed, and
  // it takes the mixer's lock, which is not held here.
  lib.output.close();
  lib.mixer.clear();
  lib.initialised = false;
}

int FSOUND_GetError() { return library().lastError.load(); }

bool FSOUND_SetPan(int channel, int pan) {
  return running() && succeeded(library().mixer.setPan(channel, pan));
}

SoundModuleHandle FMUSIC_LoadSong(const char* fileName) {
  if (!running()) return SoundModuleHandle{};
  // A null name is kInvalidParameter and yields the zero handle.
  if (fileName == nullptr) {
    succeeded(kInvalidParameter);
    return SoundModuleHandle{};
  }
  SoundError error = kNoError;
  std::unique_ptr<ModulePlayer> module = ModulePlayer::load(platform::nativePath(fileName), error);
  // load has set `error` to its reason, such as kFileNotFound, and that code is recorded here.
  if (module == nullptr) {
    succeeded(error);
    return SoundModuleHandle{};
  }
  // The mixer takes ownership of the player and returns its new handle.
  return library().mixer.addModule(std::move(module));
}

bool FMUSIC_FreeSong(SoundModuleHandle module) {
  return running() && succeeded(library().mixer.freeModule(module));
}

int FMUSIC_GetType(SoundModuleHandle module) {
  if (!running()) return kModuleTypeNone;
  const ModuleType type = library().mixer.moduleType(module);
  // An unknown or stale handle reads as kModuleTypeNone and is reported as kInvalidParameter.
  if (type == kModuleTypeNone) succeeded(kInvalidParameter);
  return type;
}

bool FMUSIC_PlaySong(SoundModuleHandle module) {
  return running() && succeeded(library().mixer.playModule(module));
}

bool FMUSIC_StopSong(SoundModuleHandle module) {
  return running() && succeeded(library().mixer.stopModule(module));
}

bool FMUSIC_SetMasterVolume(SoundModuleHandle module, int volume) {
  return running() && succeeded(library().mixer.setModuleVolume(module, volume));
}

bool FMUSIC_SetPanSeperation(SoundModuleHandle module, float separation) {
  return running() && succeeded(library().mixer.setModuleSeparation(module, separation));
}

SoundStreamHandle FSOUND_Stream_OpenFile(const char* fileName, unsigned /*mode*/, int reserved) {
  if (!running()) return SoundStreamHandle{};
  // `reserved` must be exactly 0, while `mode` is ignored.
  if (fileName == nullptr || reserved != 0) {
    succeeded(kInvalidParameter);
    return SoundStreamHandle{};
  }
  Library& lib = library();
  SoundError error = kNoError;
  std::unique_ptr<StreamPlayer> stream =
      StreamPlayer::open(platform::nativePath(fileName), lib.mixer.rate(), error);
  if (stream == nullptr) {
    succeeded(error);
    return SoundStreamHandle{};
  }
  return lib.mixer.addStream(std::move(stream));
}

bool FSOUND_Stream_SetEndCallback(SoundStreamHandle stream, SoundStreamCallback callback,
                                  int userData) {
  return running() && succeeded(library().mixer.setEndCallback(stream, callback, userData));
}

bool FSOUND_Stream_SetSynchCallback(SoundStreamHandle stream, SoundStreamCallback callback,
                                    int userData) {
  return running() && succeeded(library().mixer.setSyncCallback(stream, callback, userData));
}

int FSOUND_Stream_Play(int channel, SoundStreamHandle stream) {
  if (!running()) return -1;
  SoundError error = kNoError;
  const int playing = library().mixer.playStream(channel, stream, error);
  // Only a real failure is recorded; the channel, or -1, is returned either way.
  succeeded(error);
  return playing;
}

bool FSOUND_Stream_Close(SoundStreamHandle stream) {
  return running() && succeeded(library().mixer.closeStream(stream));
}

bool FSOUND_Stream_SetTime(SoundStreamHandle stream, int milliseconds) {
  return running() && succeeded(library().mixer.setStreamTime(stream, milliseconds));
}

int FSOUND_Stream_GetTime(SoundStreamHandle stream) {
  // When not running, -1 is returned and running has already recorded kNotInitialised.
  return running() ? reportedTime(library().mixer.streamTime(stream)) : -1;
}

bool FMUSIC_SetTime(SoundModuleHandle module, int milliseconds) {
  return running() && succeeded(library().mixer.setModuleTime(module, milliseconds));
}

int FMUSIC_GetTime(SoundModuleHandle module) {
  return running() ? reportedTime(library().mixer.moduleTime(module)) : -1;
}

namespace krv::sound {

// These queries skip running() and record no error; the mixer's own answer for an unknown handle
// is passed back as it stands.
int moduleMasterVolume(SoundModuleHandle module) { return library().mixer.moduleVolume(module); }

float modulePanSeparation(SoundModuleHandle module) {
  return library().mixer.moduleSeparation(module);
}

bool moduleIsPlaying(SoundModuleHandle module) { return library().mixer.modulePlaying(module); }

bool streamIsPlaying(SoundStreamHandle stream) { return library().mixer.streamPlaying(stream); }

}  // namespace krv::sound
