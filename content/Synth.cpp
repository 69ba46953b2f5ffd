/*
 * Turns synthesised float signals into tuned 16-bit XM samples. Wavetables summed from sine
 * harmonics give band-limited oscillators, and a two-integrator state variable filter shapes them.
 * decay, crossfadeLoop and fadeEdges prepare envelopes and loop seams. toXmSample then
 * peak-normalises and converts the signal, taking relative note and finetune from tuningFor. The
 * filter keeps its integrator state between process calls, so one instance serves one stream. set
 * must run first, because with the initial g_ of zero every output stays zero.
 */
#include "content/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace content {

namespace {

constexpr int kTableSize = 4096;     // samples per wavetable cycle
constexpr float kPeakLevel = 0.95f;  // samples are normalised to this fraction of full scale
constexpr float kPcmScale = 32767.0f;
constexpr float kFinetuneSteps = 128.0f;  // per semitone
constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

// Each semitone is a factor of 2^(1/12) away from C-4, so note 61 (C-5) is twelve steps up and
// gives twice kMiddleC, about 523.25 Hz.
float noteFrequency(int note) {
  return kMiddleC * std::pow(2.0f, static_cast<float>(note - kXmMiddleC) / 12.0f);
}

Tuning tuningFor(float sampleRate, int homeNote) {
  // Semitones from the untuned rate to the rate C-4 must play at.
  const double semis =
      12.0 * std::log2(static_cast<double>(sampleRate) / kXmBaseRate) + static_cast<double>(kXmMiddleC - homeNote);
  // Example: 44100 Hz with home note 49 gives semis of about 28.784, so whole is 28 and fine is
  // round(0.784 x 128) = 100. Since 100 is at least 64, this becomes relative note 29 with
  // finetune -28.
  double whole = std::floor(semis);
  double fine = std::round((semis - whole) * kFinetuneSteps);
  if (fine >= kFinetuneSteps / 2) {  // finetune is signed: -64..63 here
    fine -= kFinetuneSteps;
    whole += 1.0;
  }
  // relativeNote is stored as int8_t, so whole semitones must fit -128..127.
  if (whole < -128.0 || whole > 127.0) throw std::invalid_argument("sample tuning out of range");
  return {static_cast<int8_t>(whole), static_cast<int8_t>(fine)};
}

// Fourier sums. Square and Triangle use odd harmonics only, so a harmonics value of 2 equals 1.
// The factors 2/pi, 4/pi and 8/pi^2 scale the ideal shapes to peak at 1. Saw is a falling ramp
// from 1 to -1 over the cycle.
Wavetable::Wavetable(Waveform shape, int harmonics) : table_(kTableSize, 0.0f) {
  harmonics = std::max(1, harmonics);
  for (int i = 0; i < kTableSize; ++i) {
    const double x = 2.0 * std::numbers::pi * i / kTableSize;
    double v = 0.0;
    switch (shape) {
      case Waveform::Sine:
        v = std::sin(x);
        break;
      case Waveform::Saw:
        for (int h = 1; h <= harmonics; ++h) v += std::sin(h * x) / h;
        v *= 2.0 / std::numbers::pi;
        break;
      case Waveform::Square:
        for (int h = 1; h <= harmonics; h += 2) v += std::sin(h * x) / h;
        v *= 4.0 / std::numbers::pi;
        break;
      case Waveform::Triangle:
        for (int h = 1, sign = 1; h <= harmonics; h += 2, sign = -sign) v += sign * std::sin(h * x) / (h * h);
        v *= 8.0 / (std::numbers::pi * std::numbers::pi);
        break;
    }
    table_[static_cast<size_t>(i)] = static_cast<float>(v);
  }
}

// floor wraps any phase into 0..1, so -0.25 reads at 0.75, index 3072. The modulo wraps the
// neighbour past the last entry to entry 0. It also catches a p that rounds up to exactly 4096.
float Wavetable::at(double phase) const {
  const double p = (phase - std::floor(phase)) * kTableSize;
  const auto i = static_cast<size_t>(p);
  const float f = static_cast<float>(p - static_cast<double>(i));
  const float a = table_[i % kTableSize];
  const float b = table_[(i + 1) % kTableSize];
  return a + (b - a) * f;
}

// At 44100 Hz a 440 Hz tone gets 22050 / 440 = 50 harmonics. Any frequency above Nyquist still
// gets 1.
int harmonicsBelowNyquist(float frequency, float sampleRate) {
  return std::max(1, static_cast<int>(sampleRate * 0.5f / frequency));
}

// The cutoff cap keeps tan(pi x cutoff / rate) finite, since it diverges at half the rate. k is
// the damping: 2 at zero resonance and 0.04 at the 0.98 cap, so it never reaches zero.
void StateVariableFilter::set(float cutoff, float resonance, float sampleRate) {
  cutoff = std::clamp(cutoff, 10.0f, sampleRate * 0.45f);
  g_ = std::tan(kPi * cutoff / sampleRate);
  k_ = 2.0f - 2.0f * std::clamp(resonance, 0.0f, 0.98f);
}

// The highpass is solved first from the implicit feedback loop. Each integrator then stores g
// times its input plus its output as the next state.
StateVariableFilter::Outputs StateVariableFilter::process(float x) {
  const float high = (x - (k_ + g_) * s1_ - s2_) / (1.0f + g_ * (g_ + k_));
  const float band = g_ * high + s1_;
  s1_ = g_ * high + band;
  const float low = g_ * band + s2_;
  s2_ = g_ * band + low;
  return {low, band, high};
}

// Gives 1 at t = 0 and about 0.368 at t = timeConstant.
float decay(float t, float timeConstant) { return std::exp(-t / timeConstant); }

// The fade must fit before loopStart and between loopStart and loopEnd. t runs strictly inside
// 0..1: fade 3 gives 0.25, 0.5 and 0.75. The sample just before loopEnd ends up mostly equal to
// the one just before loopStart.
void crossfadeLoop(Signal& s, size_t loopStart, size_t loopEnd, size_t fade, bool equalPower) {
  if (loopStart < fade || loopEnd > s.size() || loopEnd <= loopStart + fade)
    throw std::invalid_argument("loop crossfade does not fit the sample");
  for (size_t i = 0; i < fade; ++i) {
    const float t = static_cast<float>(i + 1) / static_cast<float>(fade + 1);
    const float in = equalPower ? std::sin(t * kPi * 0.5f) : t;
    const float out = equalPower ? std::cos(t * kPi * 0.5f) : 1.0f - t;
    float& tail = s[loopEnd - fade + i];
    tail = tail * out + s[loopStart - fade + i] * in;
  }
}

// Gain is i / fade, so the first and last samples become zero. Overlapping fades multiply, and a
// fade of 0 skips its loop without dividing.
void fadeEdges(Signal& s, size_t fadeIn, size_t fadeOut) {
  const size_t n = s.size();
  for (size_t i = 0; i < fadeIn && i < n; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(fadeIn);
  for (size_t i = 0; i < fadeOut && i < n; ++i) s[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(fadeOut);
}

// The peak maps to 0.95 x 32767, about 31129. An all-zero signal gets gain 0 and stays silent.
XmSample toXmSample(const Signal& s, const SampleSettings& settings) {
  if (s.empty()) throw std::invalid_argument("empty sample");
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::abs(v));
  const float gain = peak > 0.0f ? kPeakLevel * kPcmScale / peak : 0.0f;
  XmSample out;
  out.name = settings.name;
  out.data.reserve(s.size());
  for (float v : s) out.data.push_back(static_cast<int16_t>(std::lround(std::clamp(v * gain, -kPcmScale, kPcmScale))));
  const Tuning t = tuningFor(settings.sampleRate, settings.homeNote);
  out.relativeNote = t.relativeNote;
  out.finetune = t.finetune;
  out.volume = settings.volume;
  out.panning = settings.panning;
  if (settings.loopEnd > 0) {
    out.loop = XmLoop::Forward;
    out.loopStart = static_cast<uint32_t>(settings.loopStart);
    out.loopLength = static_cast<uint32_t>(settings.loopEnd - settings.loopStart);
  }
  return out;
}

// sampleForNote stays all zero, so every note plays sample index 0.
XmInstrument singleSampleInstrument(const char* name, XmSample sample) {
  XmInstrument ins;
  ins.name = name;
  ins.samples.push_back(std::move(sample));
  return ins;
}

}  // namespace content
