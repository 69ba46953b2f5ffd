/*
 * Turns interleaved float stereo into a constant-bit-rate, joint-stereo MP3 at the input's own
 * sample rate. LAME is set up once and fed blocks of up to 8192 frames, with each block's output
 * appended. The encoder is then flushed, and the info frame reserved at the start of the stream is
 * overwritten in place. The LameDeleter unique_ptr closes the encoder on every path, including the
 * throws.
 */
#include "content/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace content {

namespace {

constexpr int kStereo = 2;
constexpr int kQuality = 2;              // LAME's 0 (best, slowest) .. 9 scale
constexpr size_t kBlockFrames = 8192;    // frames handed to LAME per call
constexpr int kFlushBytes = 7200;        // LAME's documented room for a flush

struct LameDeleter {
  void operator()(lame_global_flags* g) const { lame_close(g); }
};

// LAME's own advice for the output room of one call: 1.25 x frames + 7200.
size_t outputRoom(size_t frames) { return frames + frames / 4 + kFlushBytes; }

}  // namespace

Bytes encodeMp3(const std::vector<float>& interleaved, int sampleRate, const Progress& progress) {
  std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
  if (!lame) throw std::runtime_error("LAME could not start");
  lame_set_in_samplerate(lame.get(), sampleRate);
  lame_set_out_samplerate(lame.get(), sampleRate);
  lame_set_num_channels(lame.get(), kStereo);
  lame_set_mode(lame.get(), JOINT_STEREO);
  lame_set_VBR(lame.get(), vbr_off);
  lame_set_brate(lame.get(), kMp3BitRate);
  lame_set_quality(lame.get(), kQuality);
  lame_set_bWriteVbrTag(lame.get(), 1);
  // Since LAME writes no tags on its own, the stream starts with the info frame, and the copy at
  // the end relies on that.
  lame_set_write_id3tag_automatic(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) throw std::runtime_error("LAME rejected its settings");

  // An odd trailing sample is dropped. Empty input skips the loop and reports no progress, but the
  // encoder is still flushed.
  const size_t frames = interleaved.size() / kStereo;
  Bytes out;
  std::vector<unsigned char> buffer(outputRoom(kBlockFrames));
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(kBlockFrames, frames - done);
    const int written = lame_encode_buffer_interleaved_ieee_float(
        lame.get(), interleaved.data() + done * kStereo, static_cast<int>(n), buffer.data(), static_cast<int>(buffer.size()));
    if (written < 0) throw std::runtime_error("LAME failed to encode");
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    done += n;
    if (progress) progress(static_cast<float>(done) / static_cast<float>(frames));
  }
  const int flushed = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
  if (flushed < 0) throw std::runtime_error("LAME failed to flush");
  out.insert(out.end(), buffer.begin(), buffer.begin() + flushed);

  // The info frame was written empty at the start; now that the length is known, fill it in.
  std::vector<unsigned char> tag(outputRoom(kBlockFrames));
  // A size of 0 means LAME gave no info frame, and the stream is returned as it was encoded.
  const size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
  if (tagSize > 0) {
    if (tagSize > out.size()) throw std::runtime_error("LAME info frame larger than the stream");
    std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tagSize), out.begin());
  }
  return out;
}

}  // namespace content
