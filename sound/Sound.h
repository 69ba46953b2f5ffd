#pragma once
// The sound library: the entry points the show's music calls. It plays
// tracker modules and MP3 streams, mixed into one stereo output of the
// system's audio device (SDL2 audio; SDL_AUDIODRIVER chooses the system
// driver). Without an audio device FSOUND_Init fails and every later call
// fails quietly, so a program can run silently.
//
// Every call that fails records an error code (krv::sound::SoundError) that
// FSOUND_GetError returns until the next failure; krv::sound::soundErrorText
// gives its text. Handles are numbers that are never reused: a handle that
// FSOUND_Close or a free has made stale, and the zero handle, make calls fail
// without harm.
//
// Threads: FSOUND_SetOutput, FSOUND_SetDriver, FSOUND_Init and FSOUND_Close
// belong to one thread (the program's main thread). Every other call may come
// from any thread, stream callbacks included, since one lock serialises them
// with the mixing on the audio thread. A callback must not call FSOUND_Close.

#include <cstdint>

#include "sound/SoundErrors.h"

// A loaded module; SoundModuleHandle{} (0) is none.
enum class SoundModuleHandle : std::uint32_t {};
// An opened stream; SoundStreamHandle{} (0) is none.
enum class SoundStreamHandle : std::uint32_t {};

// Called on the audio thread when a stream reaches a synchronisation point
// (`buffer` is then the point's name, a NUL-terminated string of `length`
// bytes) or its end (`buffer` null, `length` 0). `userData` is the value
// given when the callback was installed. The result is ignored; return true.
using SoundStreamCallback = bool (*)(SoundStreamHandle stream, void* buffer, int length,
                                     int userData);

// The library's version number.
float FSOUND_GetVersion();

// Chooses the output and the device before FSOUND_Init; false after it. Every
// output type plays through the system's audio device; driver 0 is the
// system's default device, n > 0 the n-th device the system lists.
bool FSOUND_SetOutput(int outputType);
bool FSOUND_SetDriver(int driver);

// Opens the audio device at `mixRate` with `maxSoftwareChannels` channels for
// streams; `flags` are reserved (pass 0). True on success.
bool FSOUND_Init(int mixRate /* Hz */, int maxSoftwareChannels, unsigned flags);

// Stops the audio device and frees every module and stream. Harmless when
// not initialised, after a failed FSOUND_Init, or twice.
void FSOUND_Close();

// The code of the last failure (krv::sound::SoundError).
int FSOUND_GetError();

// Pan of a channel that plays a stream: 0 is left only, 128 the middle, 255
// right only (a balance: the stereo picture is kept, one side attenuated),
// and -1 the stream's own stereo unchanged, which is also where every new
// channel starts.
bool FSOUND_SetPan(int channel, int pan);

// Loads a module file ('\\' in the name stands for '/'); 0 on failure.
SoundModuleHandle FMUSIC_LoadSong(const char* fileName);
// Stops and frees a module; its handle becomes stale.
bool FMUSIC_FreeSong(SoundModuleHandle module);
// The module-type code (krv::sound::ModuleType); 0 for no module.
int FMUSIC_GetType(SoundModuleHandle module);
// Plays a module from its start, looping until it is stopped.
bool FMUSIC_PlaySong(SoundModuleHandle module);
bool FMUSIC_StopSong(SoundModuleHandle module);
// Linear output level, 255 (the default) being the module's own level.
bool FMUSIC_SetMasterVolume(SoundModuleHandle module, int volume /* 0 to 255 */);
// Stereo width, 1 (the default) being the module's own panning and 0 mono.
bool FMUSIC_SetPanSeperation(SoundModuleHandle module, float separation /* 0 to 1 */);

// Opens an MP3 file as a stream ('\\' in the name stands for '/'); 0 on
// failure (krv::sound::kFileNotFound when there is no such file). A stream
// plays once from its start; `mode` selects nothing in this library and
// `reserved` must be 0.
SoundStreamHandle FSOUND_Stream_OpenFile(const char* fileName, unsigned mode, int reserved);
// The callback for the end of the stream: called once each time the stream
// plays to its last sample, not when it is closed before. Null removes it.
bool FSOUND_Stream_SetEndCallback(SoundStreamHandle stream, SoundStreamCallback callback,
                                  int userData);
// The callback for the stream's synchronisation points. MP3 files carry none,
// so for them it is kept but never called.
bool FSOUND_Stream_SetSynchCallback(SoundStreamHandle stream, SoundStreamCallback callback,
                                    int userData);
// Starts the stream from its start on `channel` (-1: any free channel) and
// returns the channel, or -1 on failure. A stream already playing moves to
// the new channel and starts again.
int FSOUND_Stream_Play(int channel, SoundStreamHandle stream);
// Stops and frees a stream; no end callback follows.
bool FSOUND_Stream_Close(SoundStreamHandle stream);
// Moves a stream, playing or not, to `milliseconds` from its start; past its
// end it has ended. Playing it again starts it from its start.
bool FSOUND_Stream_SetTime(SoundStreamHandle stream, int milliseconds);
// Where a stream is: milliseconds from its start to the next sample it mixes;
// -1 on failure.
int FSOUND_Stream_GetTime(SoundStreamHandle stream);
// Moves a module, playing or not, to `milliseconds` from its first order
// (counted along its loop). Playing it again starts it from its first order.
bool FMUSIC_SetTime(SoundModuleHandle module, int milliseconds);
// Where a module is: milliseconds from its first order to the next sample it
// mixes; -1 on failure.
int FMUSIC_GetTime(SoundModuleHandle module);

namespace krv::sound {

// The module-type codes that FMUSIC_GetType reports, one per family of file
// formats. Callers tune by them: hard-panned Amiga and Scream Tracker
// modules want less stereo separation, Impulse Tracker modules carry their
// own mix level.
enum ModuleType : int {
  kModuleTypeNone = 0,  // no module (a zero handle)
  kModuleTypeMod = 1,
  kModuleTypeS3m = 2,
  kModuleTypeXm = 3,
  kModuleTypeIt = 4,
  kModuleTypeOther = 5,  // any other format libopenmpt reads
};

// Pan value of FSOUND_SetPan that keeps a stream's own stereo.
constexpr int kStereoPan = -1;
// Channel value of FSOUND_Stream_Play that takes any free channel.
constexpr int kAnyFreeChannel = -1;

// State queries for tools and tests; the show does not need them.
// The master volume of a module, or -1 for no such module.
int moduleMasterVolume(SoundModuleHandle module);
// The pan separation of a module, or -1 for no such module.
float modulePanSeparation(SoundModuleHandle module);
bool moduleIsPlaying(SoundModuleHandle module);
bool streamIsPlaying(SoundStreamHandle stream);

}  // namespace krv::sound
