#include "sound/StreamPlayer.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace krv::sound {
namespace {

constexpr int kStereo = 2;                            // channels
constexpr int kFrameBytes = kStereo * sizeof(float);  // bytes
constexpr int kMaxEmptyReads = 8;

// Older libmpg123 releases need one global initialisation; newer ones ignore
// the call.
void initDecoderLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

std::unique_ptr<StreamPlayer> StreamPlayer::open(const std::string& path, int rate,
                                                 SoundError& error) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    error = kFileNotFound;
    return nullptr;
  }
  initDecoderLibrary();
  int result = MPG123_OK;
  mpg123_handle* decoder = mpg123_new(nullptr, &result);
  if (decoder == nullptr) {
    error = kOutOfMemory;
    return nullptr;
  }
  std::unique_ptr<StreamPlayer> player(new StreamPlayer(decoder));
  // Only one output format is allowed, so the decoder converts channel count
  // and sample rate itself, and no format change can surprise the mixer.
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(decoder);
  if (mpg123_format(decoder, rate, MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK) {
    error = kOutputFormatUnsupported;
    return nullptr;
  }
  if (mpg123_open(decoder, path.c_str()) != MPG123_OK) {
    error = kFileLoadFailed;
    return nullptr;
  }
  long fileRate = 0;  // Hz
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(decoder, &fileRate, &channels, &encoding) != MPG123_OK ||
      fileRate != rate || channels != kStereo || encoding != MPG123_ENC_FLOAT_32) {
    error = kUnknownFileFormat;
    return nullptr;
  }
  return player;
}

StreamPlayer::~StreamPlayer() {
  mpg123_close(decoder_);
  mpg123_delete(decoder_);
}

void StreamPlayer::rewind() {
  finished_ = mpg123_seek(decoder_, 0, SEEK_SET) < 0;
  position_ = 0;
}

void StreamPlayer::seek(long frame) {
  // Without a full scan the decoder may only guess where a frame lies in a
  // file of varying bit rate.
  if (!scanned_) {
    mpg123_scan(decoder_);
    scanned_ = true;
  }
  const off_t reached = mpg123_seek(decoder_, static_cast<off_t>(std::max(0L, frame)), SEEK_SET);
  finished_ = reached < 0;
  position_ = reached < 0 ? std::max(0L, frame) : static_cast<long>(reached);
}

int StreamPlayer::read(float* out, int frames) {
  int written = 0;    // frames
  int emptyReads = 0;
  while (written < frames && !finished_) {
    size_t done = 0;  // bytes
    const int result = mpg123_read(decoder_, out + written * kStereo,
                                   static_cast<size_t>(frames - written) * kFrameBytes, &done);
    written += static_cast<int>(done / kFrameBytes);
    position_ += static_cast<long>(done / kFrameBytes);
    if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
      // A format change cannot alter the one format allowed; decoding goes
      // on. A decoder that keeps giving nothing would hang the audio thread.
      if (done == 0 && ++emptyReads >= kMaxEmptyReads) finished_ = true;
    } else {
      // The end of the file, or a decoding error: the stream is over.
      finished_ = true;
    }
  }
  return written;
}

}  // namespace krv::sound
