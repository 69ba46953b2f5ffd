#pragma once
// Everything that sounds: the loaded modules, the opened streams and the
// channels the streams play on, mixed into interleaved stereo floats for the
// audio device. One lock guards it all, held by the audio thread while it
// mixes and by every call from the program. The lock is recursive so that a
// stream callback, which runs on the audio thread during mixing, may call
// back into the library (to close its stream, say).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sound/ModulePlayer.h"
#include "sound/Sound.h"
#include "sound/StreamPlayer.h"

namespace krv::sound {

class Mixer {
 public:
  Mixer();
  ~Mixer();

  // Readies mixing at `rate` with `channelCount` stream channels, all free.
  void start(int rate /* Hz */, int channelCount);
  // Frees every module and stream and every channel. Handles stay stale:
  // ids are never reused.
  void clear();
  int rate() const { return rate_; }  // Hz

  SoundModuleHandle addModule(std::unique_ptr<ModulePlayer> module);
  SoundError freeModule(SoundModuleHandle module);
  SoundError playModule(SoundModuleHandle module);
  SoundError stopModule(SoundModuleHandle module);
  SoundError setModuleVolume(SoundModuleHandle module, int volume);
  SoundError setModuleSeparation(SoundModuleHandle module, float separation);
  // kModuleTypeNone for no such module.
  ModuleType moduleType(SoundModuleHandle module);
  int moduleVolume(SoundModuleHandle module);        // -1 for no such module
  float moduleSeparation(SoundModuleHandle module);  // -1 for no such module
  bool modulePlaying(SoundModuleHandle module);
  SoundError setModuleTime(SoundModuleHandle module, int milliseconds);
  int moduleTime(SoundModuleHandle module);  // milliseconds; -1 for no such module

  SoundStreamHandle addStream(std::unique_ptr<StreamPlayer> stream);
  SoundError closeStream(SoundStreamHandle stream);
  SoundError setEndCallback(SoundStreamHandle stream, SoundStreamCallback callback, int userData);
  SoundError setSyncCallback(SoundStreamHandle stream, SoundStreamCallback callback, int userData);
  // The channel the stream now plays on, or -1 with `error` set.
  int playStream(int channel, SoundStreamHandle stream, SoundError& error);
  SoundError setPan(int channel, int pan);
  bool streamPlaying(SoundStreamHandle stream);
  SoundError setStreamTime(SoundStreamHandle stream, int milliseconds);
  int streamTime(SoundStreamHandle stream);  // milliseconds; -1 for no such stream

  // Fills `out` with `frames` stereo frames of everything that plays, then
  // calls the end callbacks of the streams that ended meanwhile. Called on
  // the audio thread.
  void render(float* out, int frames);

 private:
  struct Stream {
    std::unique_ptr<StreamPlayer> player;  // owned
    SoundStreamCallback endCallback = nullptr;
    int endUserData = 0;
    SoundStreamCallback syncCallback = nullptr;
    int syncUserData = 0;
    int channel = -1;  // -1 while it does not play
  };
  struct Channel {
    std::uint32_t stream = 0;  // the id of the stream on it; 0 when free
    int pan = kStereoPan;      // -1, or 0 (left) to 255 (right)
  };

  ModulePlayer* findModule(SoundModuleHandle module);
  Stream* findStream(SoundStreamHandle stream);
  void mixChunk(float* out, int frames, std::vector<std::uint32_t>& ended);
  void releaseChannel(Stream& stream);

  std::recursive_mutex mutex_;
  int rate_ = 0;  // Hz
  std::uint32_t nextId_ = 1;
  std::map<std::uint32_t, std::unique_ptr<ModulePlayer>> modules_;
  std::map<std::uint32_t, Stream> streams_;
  std::vector<Channel> channels_;
  std::vector<float> scratch_;  // one chunk of stereo frames
  std::vector<std::uint32_t> ended_;  // streams that ended during one render
};

}  // namespace krv::sound
