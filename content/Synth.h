#pragma once
// Sound synthesis for the module samples: band-limited oscillators, a state
// variable filter, envelopes, seamless loops, and the tuning that makes a
// sample play in tune in an XM instrument.

#include <cstdint>
#include <vector>

#include "content/XmWriter.h"

namespace content {

using Signal = std::vector<float>;  // mono samples, nominally -1..1

constexpr float kXmBaseRate = 8363.0f;  // Hz: an untuned sample plays at this rate on C-4
constexpr int kXmMiddleC = 49;          // XM note number of C-4
constexpr float kMiddleC = 261.6256f;   // Hz

// XM note number of a pitch class (0 = C) in an octave (4 holds middle C).
constexpr int xmNote(int pitchClass, int octave) { return 12 * octave + pitchClass + 1; }
// Frequency in Hz of an XM note in equal temperament.
float noteFrequency(int note);

struct Tuning {
  int8_t relativeNote;  // semitones
  int8_t finetune;      // 1/128 semitone
};
// The tuning for a sample recorded at 'sampleRate' whose content has the
// pitch of XM note 'homeNote' (any note for unpitched sounds).
Tuning tuningFor(float sampleRate, int homeNote);

enum class Waveform { Sine, Saw, Square, Triangle };

// One band-limited cycle of a waveform (harmonics up to 'harmonics'), read
// by phase with linear interpolation.
class Wavetable {
 public:
  Wavetable(Waveform shape, int harmonics);
  float at(double phase) const;  // phase in cycles; any value, wraps

 private:
  std::vector<float> table_;
};

// Number of harmonics of 'frequency' below the Nyquist limit of 'sampleRate'.
int harmonicsBelowNyquist(float frequency, float sampleRate);

// Zavalishin's state variable filter (topology-preserving transform).
class StateVariableFilter {
 public:
  // cutoff in Hz, resonance 0 (none) to just below 1.
  void set(float cutoff, float resonance, float sampleRate);
  struct Outputs {
    float low;
    float band;
    float high;
  };
  Outputs process(float x);

 private:
  float g_ = 0.0f;
  float k_ = 2.0f;
  float s1_ = 0.0f;
  float s2_ = 0.0f;
};

// Exponential decay to 1/e after 'timeConstant' seconds.
float decay(float t, float timeConstant);

// Blends the 'fade' samples before loopEnd with those before loopStart, so
// that playback can jump from loopEnd to loopStart without a click. Equal
// power suits unrelated material (noise, chorus), linear suits material that
// is in phase at both ends.
void crossfadeLoop(Signal& s, size_t loopStart, size_t loopEnd, size_t fade, bool equalPower);

// Fades the first and last samples in and out over 'fade' samples.
void fadeEdges(Signal& s, size_t fadeIn, size_t fadeOut);

struct SampleSettings {
  const char* name;
  float sampleRate;   // Hz
  int homeNote;       // XM note whose pitch the content has
  size_t loopStart;   // samples; loopEnd 0 means no loop
  size_t loopEnd;     // samples
  uint8_t volume;     // 0..64
  uint8_t panning;    // 0..255
};

// The signal as a 16-bit XM sample, peak-normalised, tuned and looped.
XmSample toXmSample(const Signal& s, const SampleSettings& settings);

// An instrument of one sample over the whole keyboard.
XmInstrument singleSampleInstrument(const char* name, XmSample sample);

}  // namespace content
