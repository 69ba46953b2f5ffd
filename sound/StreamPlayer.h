#pragma once
// One opened MP3 stream, decoded by libmpg123 on demand into interleaved
// stereo floats at the output rate: mono files are doubled to both sides and
// other sample rates are resampled by the decoder. It plays once, from the
// first sample to the last. Not thread-safe on its own: the mixer serialises
// every call.

#include <memory>
#include <string>

#include "sound/SoundErrors.h"

struct mpg123_handle_struct;

namespace krv::sound {

class StreamPlayer {
 public:
  // Opens an MP3 file for decoding at `rate`. Returns null and sets `error`
  // to kFileNotFound, kUnknownFileFormat, kFileLoadFailed or kOutOfMemory
  // when it cannot.
  static std::unique_ptr<StreamPlayer> open(const std::string& path, int rate /* Hz */,
                                            SoundError& error);
  ~StreamPlayer();
  StreamPlayer(const StreamPlayer&) = delete;
  StreamPlayer& operator=(const StreamPlayer&) = delete;

  // Goes back to the first sample.
  void rewind();
  // Moves to `frame` (stereo frames at the output rate from the first);
  // past the last one the stream is finished.
  void seek(long frame);
  // The frame the next read starts with.
  long position() const { return position_; }

  // Writes up to `frames` stereo frames to `out` and returns how many it
  // wrote; fewer than asked means the stream has reached its end.
  int read(float* out, int frames);
  bool finished() const { return finished_; }

 private:
  explicit StreamPlayer(mpg123_handle_struct* decoder) : decoder_(decoder) {}

  mpg123_handle_struct* decoder_;  // owned
  bool finished_ = false;
  long position_ = 0;     // frames from the first
  bool scanned_ = false;  // the whole file has been read once for exact seeks
};

}  // namespace krv::sound
