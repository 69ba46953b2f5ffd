#pragma once
// The show's music: the module that plays while the show is prepared, its
// one-second fade, and the MP3 soundtrack that plays with the show, all
// through the sound library. Sound failures are printed to standard output
// and never stop the show: after one, the sound calls simply fail and the
// show runs silently.
//
// Everything here runs on the main thread except the stream callback, which
// the sound library calls on its audio thread and which only prints.

#include <cstdint>

#include "sound/Sound.h"

namespace krv {

// The lowest sound-library version the music works with.
constexpr float kRequiredSoundVersion = 3.33f;

// Checks the library version, then starts the library. False (and a printed
// reason) when either fails.
bool initSound();

// Loads a module and plays it, looping. Any module played before is freed.
// False, with nothing printed, when the module cannot be loaded.
bool playModule(const char* fileName);

// Lowers the playing module from 128 to 0 over one second, busily: the call
// returns after one second whether or not a module plays.
void fadeOutModule();

void stopModule();

// Opens the soundtrack stream and plays it with musicStreamCallback as its
// end and synchronisation callback. On failure it prints the reason and
// closes the sound library.
bool startStream(const char* fileName);

void closeStream();

// Shuts the sound library down.
void closeSound();

// Records that the module just played replaced the stream at `showTime`
// (seconds of show time), so the music can be put at a later show time.
void setModuleShowStart(float showTime);

// Puts the music where a show started at 0 has it at `showTime` (seconds):
// the stream while it plays, else the module the show switched to, counted
// from its switch. Does nothing when neither plays.
void positionMusic(float showTime);

// Prints a stream's synchronisation point (`buffer` holds its name) or its
// end (`buffer` null). Touches no state.
bool musicStreamCallback(SoundStreamHandle stream, void* buffer, int length, int userData);

// The process-wide music state: zero handles when none, channel -1 when the
// stream does not play.
SoundModuleHandle musicModule();
SoundStreamHandle musicStream();
int musicStreamChannel();

// The sound-library entry points the music calls. Tests put a stand-in
// library here.
struct SoundCalls {
  float (*getVersion)();
  bool (*setOutput)(int outputType);
  bool (*setDriver)(int driver);
  bool (*init)(int mixRate, int maxSoftwareChannels, unsigned flags);
  int (*getError)();
  void (*close)();
  SoundModuleHandle (*loadSong)(const char* fileName);
  bool (*freeSong)(SoundModuleHandle module);
  int (*getType)(SoundModuleHandle module);
  bool (*setMasterVolume)(SoundModuleHandle module, int volume);
  bool (*setPanSeparation)(SoundModuleHandle module, float separation);
  bool (*playSong)(SoundModuleHandle module);
  bool (*stopSong)(SoundModuleHandle module);
  SoundStreamHandle (*openStream)(const char* fileName, unsigned mode, int reserved);
  bool (*setEndCallback)(SoundStreamHandle stream, SoundStreamCallback callback, int userData);
  bool (*setSynchCallback)(SoundStreamHandle stream, SoundStreamCallback callback, int userData);
  int (*playStream)(int channel, SoundStreamHandle stream);
  bool (*setPan)(int channel, int pan);
  bool (*closeStream)(SoundStreamHandle stream);
  bool (*setStreamTime)(SoundStreamHandle stream, int milliseconds);
  bool (*setModuleTime)(SoundModuleHandle module, int milliseconds);
};

// The sound library's own entry points.
const SoundCalls& soundLibraryCalls();
// Replaces the entry points the music calls; null restores the library's.
// `calls` must outlive its use.
void setSoundCalls(const SoundCalls* calls);

// A free-running millisecond counter that wraps at 2^32.
using MillisecondTimer = std::uint32_t (*)();
// Replaces the timer the fade reads; null restores the show clock's.
void setMusicTimer(MillisecondTimer timer);

}  // namespace krv
