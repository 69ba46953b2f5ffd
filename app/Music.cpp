#include "app/Music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Timer.h"
#include "sound/SoundErrors.h"

namespace krv {
namespace {

// What the music asks of the library.
constexpr int kOutputType = 2;
constexpr int kDriver = 0;
constexpr int kMixRate = 44100;  // Hz
constexpr int kSoftwareChannels = 32;
constexpr unsigned kInitFlags = 0;
constexpr int kFullVolume = 255;
// MOD and S3M modules pan their channels hard left and right.
constexpr float kHardPannedSeparation = 0.85f;
constexpr unsigned kStreamMode = 43;
constexpr float kFadeDuration = 1.0f;  // seconds
constexpr float kFadeTopVolume = 128.0f;
constexpr float kSecondsPerMillisecond = 0.001f;
constexpr std::uint32_t kTimerMax = 4294967295u;  // milliseconds

struct MusicState {
  SoundModuleHandle module{};  // 0 when none
  SoundStreamHandle stream{};  // 0 when none
  int channel = -1;            // -1 when the stream does not play
  float moduleShowStart = -1.0f;  // seconds of show time; negative when the module is not the show's
};

MusicState state;

const SoundCalls kLibraryCalls = {
    FSOUND_GetVersion,
    FSOUND_SetOutput,
    FSOUND_SetDriver,
    FSOUND_Init,
    FSOUND_GetError,
    FSOUND_Close,
    FMUSIC_LoadSong,
    FMUSIC_FreeSong,
    FMUSIC_GetType,
    FMUSIC_SetMasterVolume,
    FMUSIC_SetPanSeperation,
    FMUSIC_PlaySong,
    FMUSIC_StopSong,
    FSOUND_Stream_OpenFile,
    FSOUND_Stream_SetEndCallback,
    FSOUND_Stream_SetSynchCallback,
    FSOUND_Stream_Play,
    FSOUND_SetPan,
    FSOUND_Stream_Close,
    FSOUND_Stream_SetTime,
    FMUSIC_SetTime,
};

const SoundCalls* calls = &kLibraryCalls;  // not owned

// The show clock's counter by default.
MillisecondTimer timer = platform::milliseconds;

// Milliseconds from `start` to `now`, reckoned across a wrap of the counter
// the way the show clock reckons them.
std::uint32_t elapsedMilliseconds(std::uint32_t start, std::uint32_t now) {
  return now >= start ? now - start : kTimerMax - start + now;
}

void printLastError() {
  std::printf("Error!\n");
  std::printf("%s\n", sound::soundErrorText(calls->getError()));
}

}  // namespace

bool initSound() {
  if (calls->getVersion() < kRequiredSoundVersion) {
    std::printf(
        "Error : You are using the wrong DLL version!  You should be using FMOD %.02f\n",
        kRequiredSoundVersion);
    return false;
  }
  calls->setOutput(kOutputType);
  calls->setDriver(kDriver);
  if (!calls->init(kMixRate, kSoftwareChannels, kInitFlags)) {
    printLastError();
    calls->close();
    return false;
  }
  return true;
}

bool playModule(const char* fileName) {
  // The module this one replaces would otherwise stay loaded, out of reach,
  // until the library closes.
  if (state.module != SoundModuleHandle{}) calls->freeSong(state.module);
  state.moduleShowStart = -1.0f;
  state.module = calls->loadSong(fileName);
  if (state.module == SoundModuleHandle{}) return false;
  const int type = calls->getType(state.module);
  if (type != sound::kModuleTypeIt) calls->setMasterVolume(state.module, kFullVolume);
  if (type == sound::kModuleTypeMod || type == sound::kModuleTypeS3m) {
    calls->setPanSeparation(state.module, kHardPannedSeparation);
  }
  calls->playSong(state.module);
  return true;
}

void fadeOutModule() {
  const std::uint32_t start = timer();  // milliseconds
  for (;;) {
    const float f = static_cast<float>(elapsedMilliseconds(start, timer())) *
                    kSecondsPerMillisecond / kFadeDuration;
    if (!(f < 1.0f)) break;
    calls->setMasterVolume(state.module, static_cast<int>((1.0f - f) * kFadeTopVolume));
  }
}

void stopModule() { calls->stopSong(state.module); }

bool startStream(const char* fileName) {
  state.channel = -1;
  state.stream = calls->openStream(fileName, kStreamMode, 0);
  if (state.stream != SoundStreamHandle{}) {
    calls->setEndCallback(state.stream, musicStreamCallback, 0);
    calls->setSynchCallback(state.stream, musicStreamCallback, 0);
    state.channel = calls->playStream(sound::kAnyFreeChannel, state.stream);
  }
  if (state.channel != -1) calls->setPan(state.channel, sound::kStereoPan);
  if (state.stream == SoundStreamHandle{} || state.channel == -1) {
    printLastError();
    calls->close();
    return false;
  }
  return true;
}

void closeStream() {
  calls->closeStream(state.stream);
  state.stream = SoundStreamHandle{};
  state.channel = -1;
}

void closeSound() {
  calls->close();
  state = MusicState{};
}

void setModuleShowStart(float showTime) { state.moduleShowStart = showTime; }

void positionMusic(float showTime) {
  const auto milliseconds = [](float seconds) {
    return static_cast<int>(std::lround(std::max(0.0f, seconds) * 1000.0f));
  };
  if (state.stream != SoundStreamHandle{}) {
    calls->setStreamTime(state.stream, milliseconds(showTime));
  } else if (state.module != SoundModuleHandle{} && state.moduleShowStart >= 0.0f) {
    calls->setModuleTime(state.module, milliseconds(showTime - state.moduleShowStart));
  }
}

bool musicStreamCallback(SoundStreamHandle /*stream*/, void* buffer, int /*length*/,
                         int /*userData*/) {
  if (buffer != nullptr) {
    std::printf("\nSYNCHPOINT : \"%s\"\n", static_cast<const char*>(buffer));
  } else {
    std::printf("\nSTREAM ENDED!!\n");
  }
  // Standard output may be a pipe or a file; the line should be there now.
  std::fflush(stdout);
  return true;
}

SoundModuleHandle musicModule() { return state.module; }
SoundStreamHandle musicStream() { return state.stream; }
int musicStreamChannel() { return state.channel; }

const SoundCalls& soundLibraryCalls() { return kLibraryCalls; }

void setSoundCalls(const SoundCalls* replacement) {
  calls = replacement != nullptr ? replacement : &kLibraryCalls;
}

void setMusicTimer(MillisecondTimer replacement) {
  timer = replacement != nullptr ? replacement : platform::milliseconds;
}

}  // namespace krv
