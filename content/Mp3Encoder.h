#pragma once
// MP3 encoding through LAME: constant bit rate, stereo, with the LAME info
// frame at the start so that decoders know the exact length and skip the
// encoder's delay and padding. No ID3 tag, so nothing in the file depends on
// when or where it was made.

#include <vector>

#include "content/Bytes.h"
#include "content/ContentCatalog.h"

namespace content {

constexpr int kMp3BitRate = 192;  // kbit/s

// Encodes interleaved stereo float samples (-1..1) at 'sampleRate'.
Bytes encodeMp3(const std::vector<float>& interleaved, int sampleRate, const Progress& progress = {});

}  // namespace content
