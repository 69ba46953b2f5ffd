#pragma once
// Plays our modules through libopenmpt: how long they last, where their
// orders start, and their sound as floating-point stereo (no dither, so the
// same module always gives the same samples).

#include <cstdint>
#include <vector>

#include "content/Bytes.h"
#include "content/ContentCatalog.h"

namespace content {


// Seconds the module plays once through. Throws std::runtime_error when
// libopenmpt cannot load it.
double moduleSeconds(const Bytes& module);

// Seconds from the song's start at which the given order begins.
double orderStartSeconds(const Bytes& module, int order);

// The order the song is at 'after' seconds past its end when left to loop.
int orderAfterEnd(const Bytes& module, double after);

struct RenderedModule {
  std::vector<float> samples;       // interleaved stereo (left, right, ...), nominally -1..1
  std::vector<size_t> orderFrames;  // per order: the frame it started at, as heard, or kNotReached
};

// The whole song once through. Order starts are found to within
// kOrderWatchFrames; 'progress' runs from 0 to 1.
RenderedModule renderModule(const Bytes& module, int sampleRate, const Progress& progress = {});
constexpr size_t kOrderWatchFrames = 128;
constexpr size_t kNotReached = static_cast<size_t>(-1);

// The largest absolute sample value.
float peakLevel(const std::vector<float>& samples);

}  // namespace content
