/*
 * Mixes the show's soundtrack offline into a float buffer and writes it as a WAV file.
 * mixSoundtrack decodes the stream from show time 0 up to the switch frame, then the looping
 * module from the switch on. Both are added into one interleaved stereo buffer covering only
 * [from, to), and the sum is clamped to 16-bit samples. writeWav takes those samples and writes a
 * little-endian PCM header and data whatever the host byte order.
 */
#include "app/SoundtrackMix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/Paths.h"
#include "sound/ModulePlayer.h"
#include "sound/SoundErrors.h"
#include "sound/StreamPlayer.h"

namespace krv {

namespace {

// Chunk buffers hold kChunkFrames * 2 floats because frames are interleaved left/right.
constexpr int kChunkFrames = 4096;  // stereo frames mixed at a time

// Rounds to the nearest frame, e.g. 1.5 s at 44100 Hz gives frame 66150.
int64_t frameAt(double seconds, int rate) { return static_cast<int64_t>(std::llround(seconds * rate)); }

int16_t toSample(float value) {
  // Clamping first makes a stream and module sum beyond full scale saturate at 32767 or -32767
  // instead of wrapping; 0.5 scales to 16383.5, which lrint rounds to 16384 under the default
  // rounding mode.
  const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
  return static_cast<int16_t>(std::lrint(scaled));
}

void put16(std::FILE* file, uint16_t value) {
  // Low byte first, as WAV requires on any host.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  std::fwrite(bytes, 1, 2, file);
}

void put32(std::FILE* file, uint32_t value) {
  put16(file, static_cast<uint16_t>(value));
  put16(file, static_cast<uint16_t>(value >> 16));
}

}  // namespace

std::vector<int16_t> mixSoundtrack(const SoundtrackPlan& plan, double from, double to, int rate,
                                   std::vector<std::string>& problems) {
  const int64_t first = frameAt(from, rate);
  // Keeping last at least first makes a `to` before `from` give an empty result instead of a
  // negative size.
  const int64_t last = std::max(first, frameAt(to, rate));
  std::vector<float> mix(static_cast<size_t>(last - first) * 2, 0.0f);
  // With no module the switch frame is never reached, so the stream runs to the end of the range.
  const int64_t switchFrame = plan.moduleFile.empty() ? INT64_MAX : frameAt(plan.moduleStart, rate);
  // Adds `count` stereo frames of `chunk`, the first of them frame `at` of
  // the show, into the mix; frames before the mix's first are dropped.
  const auto addToMix = [&mix, first](int64_t at, const std::vector<float>& chunk, int count) {
    // Frames of the chunk before the mix's first frame are skipped, e.g. first = 1000 and at = 0
    // skips 1000 frames; the clamp to count drops a chunk lying wholly before the mix.
    const int skipped = static_cast<int>(std::clamp<int64_t>(first - at, 0, count));
    for (int i = skipped; i < count; ++i) {
      const size_t to = static_cast<size_t>(at + i - first) * 2;
      mix[to] += chunk[static_cast<size_t>(i) * 2];
      mix[to + 1] += chunk[static_cast<size_t>(i) * 2 + 1];
    }
  };

  // The stream plays from show time 0 until the switch.
  sound::SoundError error = sound::kNoError;
  if (std::unique_ptr<sound::StreamPlayer> stream =
          sound::StreamPlayer::open(platform::nativePath(plan.streamFile), rate, error)) {
    std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * 2);
    const int64_t end = std::min(last, switchFrame);
    // The stream is decoded from frame 0 even when `from` is later, with no seek; frames before
    // `first` are read and dropped by addToMix.
    for (int64_t at = 0; at < end;) {
      const int want = static_cast<int>(std::min<int64_t>(kChunkFrames, end - at));
      const int got = stream->read(chunk.data(), want);
      addToMix(at, chunk, got);
      // A short read still adds its frames; the rest of the range keeps the silence the mix
      // started with.
      if (got < want) break;  // the stream ended
      at += got;
    }
  } else {
    problems.push_back(plan.streamFile + ": " + sound::soundErrorText(error));
  }

  // The module loops from the switch on.
  if (!plan.moduleFile.empty() && switchFrame < last) {
    if (std::unique_ptr<sound::ModulePlayer> module =
            sound::ModulePlayer::load(platform::nativePath(plan.moduleFile), error)) {
      // A damaged module may still play; it is told all the same.
      if (!module->loadWarnings().empty()) {
        std::string warnings = module->loadWarnings();
        // Newlines become semicolons so each problem stays one line.
        std::replace(warnings.begin(), warnings.end(), '\n', ';');
        problems.push_back(plan.moduleFile + ": read with warnings: " + warnings);
      }
      module->play();
      std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * 2);
      std::vector<float> scratch(static_cast<size_t>(kChunkFrames) * 2);
      // Rendering starts at the switch even when it lies before `first`, so the module is at the
      // same point at `first` as it would be if played from the switch.
      for (int64_t at = switchFrame; at < last;) {
        const int count = static_cast<int>(std::min<int64_t>(kChunkFrames, last - at));
        // Cleared before each call so mixInto starts from silence for this chunk.
        std::fill(chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(count) * 2, 0.0f);
        module->mixInto(chunk.data(), scratch.data(), count, rate);
        addToMix(at, chunk, count);
        at += count;
      }
    } else {
      problems.push_back(plan.moduleFile + ": " + sound::soundErrorText(error));
    }
  }

  std::vector<int16_t> samples(mix.size());
  std::transform(mix.begin(), mix.end(), samples.begin(), toSample);
  return samples;
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  std::fwrite("RIFF", 1, 4, file);
  // 36 is the header bytes after this field besides the data: "WAVE" 4, fmt chunk 8 + 16, "data"
  // and its size 8.
  put32(file, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, file);
  // 16 is the size of the PCM fmt chunk body.
  put32(file, 16);
  put16(file, 1);  // PCM
  put16(file, 2);  // channels
  put32(file, static_cast<uint32_t>(rate));
  put32(file, static_cast<uint32_t>(rate) * 4);  // bytes per second
  put16(file, 4);                                // bytes per frame
  put16(file, 16);                               // bits per sample
  std::fwrite("data", 1, 4, file);
  put32(file, dataBytes);
  if constexpr (std::endian::native == std::endian::little) {
    std::fwrite(samples.data(), sizeof(int16_t), samples.size(), file);
  } else {
    for (int16_t sample : samples) put16(file, static_cast<uint16_t>(sample));
  }
  // The stream error flag is read before fclose, and fclose's own result is checked too, since
  // buffered data is flushed there.
  const bool ok = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !ok) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace krv
