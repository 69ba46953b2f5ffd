#pragma once
// The show's soundtrack mixed offline, with the libraries that play it live:
// the stream from show time 0 until the show switches to the module, then
// the module (looping) from that moment, as interleaved 16-bit stereo.

#include <cstdint>
#include <string>
#include <vector>

namespace krv {

struct SoundtrackPlan {
  std::string streamFile;    // the system's name of the MP3 stream
  std::string moduleFile;    // the system's name of the module; empty for none
  float moduleStart = 0.0f;  // seconds of show time at which the module replaces the stream
};

// The soundtrack from show time `from` to `to` (seconds) at `rate` Hz:
// exactly round(to * rate) - round(from * rate) stereo frames. A file that
// cannot be played leaves silence in its place and its reason in
// `problems`, one line each; a module read with warnings (a damaged file
// that still plays) is named there too.
std::vector<int16_t> mixSoundtrack(const SoundtrackPlan& plan, double from, double to, int rate,
                                   std::vector<std::string>& problems);

// Writes `samples` (interleaved stereo) as a 16-bit PCM WAV file. False with
// the reason when it cannot.
bool writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string& error);

}  // namespace krv
