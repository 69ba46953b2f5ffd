// The pitched voices. Each is recorded at the pitch of a home note and tuned
// so that it plays in tune on every note; sustained voices loop seamlessly
// and shape their notes with the instrument's volume envelope.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "content/Instruments.h"
#include "content/Random.h"
#include "content/Synth.h"

namespace content {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Used as the sample panning for every voice except the warm pads, which take 64 and 192 from
// makePitchedInstrument.
constexpr uint8_t kCentre = 128;  // panning

// Truncates toward zero: samplesFor(0.5f, 22050.0f) is 11025 and samplesFor(0.1f, 44100.0f) is
// 4410.
size_t samplesFor(float seconds, float rate) { return static_cast<size_t>(seconds * rate); }

// Cents to a frequency ratio.
float cents(float c) { return std::pow(2.0f, c / 1200.0f); }

// A saw plus a square an octave down, through a low-pass whose cutoff changes only until t reaches
// 0.45 s and is then frozen. That leaves the sample from loopStart (0.5 s, 11025 samples) onward
// steady enough to loop.
XmInstrument bass() {
  constexpr float kRate = 22050.0f;  // Hz
  const int home = xmNote(0, 2);     // C-2
  const float f = noteFrequency(home);
  const Wavetable saw(Waveform::Saw, harmonicsBelowNyquist(f, kRate));
  const Wavetable square(Waveform::Square, harmonicsBelowNyquist(f, kRate));
  // Loop over a whole number of cycles once the filter has settled.
  const size_t period = static_cast<size_t>(std::lround(kRate / f));
  const size_t loopStart = samplesFor(0.5f, kRate);
  // The loop is a whole number of rounded periods, 24 of them, so the wave lines up at the seam. A
  // period of 337 samples, for example, would give a loop of 8088 samples.
  const size_t loopEnd = loopStart + period * 24;
  Signal s(loopEnd);
  StateVariableFilter lp;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const double phase = static_cast<double>(f) * i / kRate;
    const float cutoff = 420.0f + 2400.0f * decay(std::min(t, 0.45f), 0.08f);
    lp.set(cutoff, 0.35f, kRate);
    // Phase counts cycles rather than radians, so halving it plays the square an octave below the
    // saw.
    const float x = 0.7f * saw.at(phase) + 0.4f * square.at(phase * 0.5);
    // tanh soft-clips the filtered sum, with 1.3 as the drive, keeping the output within -1..1.
    s[i] = std::tanh(1.3f * lp.process(x).low);
  }
  // The crossfade spans 4 periods of the loop.
  crossfadeLoop(s, loopStart, loopEnd, period * 4, false);
  XmInstrument ins = singleSampleInstrument("bass", toXmSample(s, {"bass", kRate, home, loopStart, loopEnd, 52, kCentre}));
  // Volume envelope points are (tick, level), with XM levels from 0 to 64. The note starts at full
  // level, eases to 44, and sustainPoint 2 holds it there while the note is held; fadeout takes
  // over on release.
  ins.volume.points = {{0, 64}, {12, 50}, {40, 44}};
  ins.volume.sustainPoint = 2;
  ins.fadeout = 3500;
  return ins;
}

// A sine with small second and third harmonics. With no filter or noise to settle, the loop can
// start just 8 periods in.
XmInstrument subBass() {
  constexpr float kRate = 22050.0f;  // Hz
  const int home = xmNote(0, 2);
  const float f = noteFrequency(home);
  const size_t period = static_cast<size_t>(std::lround(kRate / f));
  const size_t loopStart = period * 8;
  const size_t loopEnd = loopStart + period * 16;
  Signal s(loopEnd);
  for (size_t i = 0; i < s.size(); ++i) {
    // Radians here, since std::sin is called directly rather than through a wavetable.
    const double phase = kTwoPi * static_cast<double>(f) * i / kRate;
    s[i] = static_cast<float>(std::sin(phase) + 0.18 * std::sin(2.0 * phase) + 0.06 * std::sin(3.0 * phase));
  }
  crossfadeLoop(s, loopStart, loopEnd, period * 4, false);
  XmInstrument ins =
      singleSampleInstrument("sub bass", toXmSample(s, {"sub bass", kRate, home, loopStart, loopEnd, 60, kCentre}));
  // Starts silent and reaches full level in 4 ticks, softening the start of the bare sine.
  ins.volume.points = {{0, 0}, {4, 64}, {30, 56}};
  ins.volume.sustainPoint = 2;
  ins.fadeout = 1500;
  return ins;
}

// Seven detuned saws, gently filtered, with a slow attack and long release.
XmInstrument warmPad(uint64_t seed, uint8_t panning, const char* name) {
  constexpr float kRate = 22050.0f;  // Hz
  constexpr int kVoices = 7;
  constexpr float kSpread = 14.0f;   // cents between the outer voices and the centre
  const int home = xmNote(0, 4);
  const float f = noteFrequency(home);
  const size_t loopStart = samplesFor(1.0f, kRate);
  const size_t loopEnd = samplesFor(3.5f, kRate);
  Signal s(loopEnd, 0.0f);
  Rng rng(seed);
  for (int v = 0; v < kVoices; ++v) {
    // Voices spread evenly from -kSpread to +kSpread cents: v = 0 gives -14, v = 3 gives 0 and v =
    // 6 gives +14, each nudged by up to 2 cents drawn from seed.
    const float detune = cents(kSpread * (static_cast<float>(v) / (kVoices - 1) * 2.0f - 1.0f) + rng.range(-2.0f, 2.0f));
    const float fv = f * detune;
    // Half the harmonics that fit below Nyquist, so each saw is duller.
    const Wavetable saw(Waveform::Saw, harmonicsBelowNyquist(fv, kRate) / 2);
    // A random start phase for each voice keeps the seven saws from lining up at sample 0.
    const double start = rng.uniform();
    for (size_t i = 0; i < s.size(); ++i) s[i] += saw.at(start + static_cast<double>(fv) * i / kRate);
  }
  StateVariableFilter lp;
  // The filter is applied once to the summed voices, with one fixed setting for every sample.
  lp.set(1800.0f, 0.15f, kRate);
  for (float& x : s) x = lp.process(x).low;
  // The loop runs from 22050 to 77175 samples, with a 13230-sample (0.6 s) crossfade.
  crossfadeLoop(s, loopStart, loopEnd, samplesFor(0.6f, kRate), true);
  XmInstrument ins = singleSampleInstrument(name, toXmSample(s, {name, kRate, home, loopStart, loopEnd, 40, panning}));
  // A slow attack that reaches full level only at tick 35.
  ins.volume.points = {{0, 0}, {35, 64}, {60, 56}};
  ins.volume.sustainPoint = 2;
  ins.fadeout = 700;
  return ins;
}

// A sung "ah": harmonics weighted by three vowel formants, three singers.
XmInstrument airPad() {
  constexpr float kRate = 22050.0f;  // Hz
  const int home = xmNote(0, 4);
  const float f = noteFrequency(home);
  struct Formant {
    float centre;  // Hz
    float width;   // Hz
    float gain;
  };
  const Formant formants[] = {{720.0f, 110.0f, 1.0f}, {1150.0f, 140.0f, 0.55f}, {2600.0f, 220.0f, 0.25f}};
  const size_t loopStart = samplesFor(1.0f, kRate);
  const size_t loopEnd = samplesFor(3.5f, kRate);
  Signal s(loopEnd, 0.0f);
  // A fixed seed, so every call draws the same vibrato rates and phases in the same order.
  Rng rng(21);
  const float singers[] = {-7.0f, 0.0f, 6.0f};  // cents
  for (const float detune : singers) {
    const float fv = f * cents(detune);
    const float vibratoRate = rng.range(4.5f, 5.5f);  // Hz
    // Harmonics stop below 0.45 of the rate (9922.5 Hz at 22050 Hz), so even a harmonic raised by
    // vibrato stays under Nyquist.
    for (int h = 1; h * fv < kRate * 0.45f; ++h) {
      const float hf = static_cast<float>(h) * fv;
      // A small 1/h floor keeps the harmonics that fall between formants faintly audible.
      float weight = 0.02f / static_cast<float>(h);
      for (const Formant& fm : formants) {
        const float d = (hf - fm.centre) / fm.width;
        // Each formant adds a Gaussian bump: a harmonic exactly at 720 Hz gets the full 1.0, and
        // one at 830 Hz, one width away, gets exp(-1), about 0.37.
        weight += fm.gain * std::exp(-d * d);
      }
      const double phase0 = rng.uniform();
      double phase = phase0;
      for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Phase is summed sample by sample because vibrato keeps changing the frequency; the
        // factor 0.004 swings the pitch by about ±7 cents.
        phase += hf * (1.0f + 0.004f * std::sin(kTwoPi * vibratoRate * t)) / kRate;
        s[i] += weight * static_cast<float>(std::sin(kTwoPi * phase));
      }
    }
  }
  crossfadeLoop(s, loopStart, loopEnd, samplesFor(0.7f, kRate), true);
  XmInstrument ins =
      singleSampleInstrument("air pad", toXmSample(s, {"air pad", kRate, home, loopStart, loopEnd, 44, kCentre}));
  ins.volume.points = {{0, 0}, {45, 64}, {70, 58}};
  ins.volume.sustainPoint = 2;
  ins.fadeout = 600;
  return ins;
}

// A plucked string by Karplus-Strong: a burst of noise in a damped delay line.
XmInstrument pluck() {
  constexpr float kRate = 44100.0f;  // Hz
  constexpr float kLength = 1.2f;    // seconds
  constexpr float kDamping = 0.996f; // loss per trip round the delay line
  const int home = xmNote(0, 4);
  const float f = noteFrequency(home);
  // The delay in samples for one period. n is its whole part and frac the rest, so the read point
  // can sit between two samples.
  const float delay = kRate / f;
  const auto n = static_cast<size_t>(delay);
  const float frac = delay - static_cast<float>(n);
  // The two spare slots let the reader reach n + 1 samples back, to the oldest value, before that
  // slot is overwritten.
  Signal line(n + 2);
  Rng rng(31);
  StateVariableFilter soft;
  soft.set(5000.0f, 0.0f, kRate);
  // The line starts filled with low-passed noise, which is the pluck's excitation; seed 31 makes
  // every call give the same result.
  for (float& x : line) x = soft.process(rng.signedUnit()).low;
  Signal s(samplesFor(kLength, kRate));
  size_t pos = 0;
  float previous = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    // Read one period back (fractional, linear), average with the sample before, feed back.
    const size_t a = (pos + line.size() - n) % line.size();
    const size_t b = (a + line.size() - 1) % line.size();
    const float delayed = line[a] * (1.0f - frac) + line[b] * frac;
    // Averaging two successive reads is the Karplus-Strong low-pass, which dulls the higher
    // harmonics faster; kDamping then shrinks the whole loop on every trip.
    const float out = kDamping * 0.5f * (delayed + previous);
    previous = delayed;
    line[pos] = out;
    pos = (pos + 1) % line.size();
    s[i] = out;
  }
  fadeEdges(s, 0, samplesFor(0.1f, kRate));
  // Unlike the sustained voices, loop bounds are 0 and no volume envelope is set.
  return singleSampleInstrument("pluck", toXmSample(s, {"pluck", kRate, home, 0, 0, 44, kCentre}));
}

// FM bell: a carrier modulated at 3.5 times its frequency with a falling index.
XmInstrument bell() {
  constexpr float kRate = 32000.0f;  // Hz
  constexpr float kLength = 2.5f;    // seconds
  const int home = xmNote(0, 5);
  const float f = noteFrequency(home);
  Signal s(samplesFor(kLength, kRate));
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float index = 0.4f + 3.0f * decay(t, 0.25f);
    // The 3.5 ratio puts sidebands at non-integer multiples of f, such as 2.5f and 4.5f, which
    // give the inharmonic partials of a bell.
    const float mod = index * std::sin(kTwoPi * 3.5f * f * t);
    const float body = std::sin(kTwoPi * f * t + mod) * decay(t, 0.9f);
    const float shimmer = 0.25f * std::sin(kTwoPi * 2.76f * f * t) * decay(t, 0.35f);
    // The ramp lasts 2 ms (64 samples at 32 kHz), softening the first sample without blunting the
    // strike.
    s[i] = (body + shimmer) * std::min(1.0f, t / 0.002f);
  }
  fadeEdges(s, 0, samplesFor(0.2f, kRate));
  return singleSampleInstrument("bell", toXmSample(s, {"bell", kRate, home, 0, 0, 40, kCentre}));
}

// Two saws a few cents apart over a square an octave down, filtered, with a
// vibrato that comes in late.
XmInstrument lead() {
  constexpr float kRate = 44100.0f;  // Hz
  const int home = xmNote(0, 5);
  const float f = noteFrequency(home);
  const Wavetable saw(Waveform::Saw, harmonicsBelowNyquist(f, kRate));
  const Wavetable square(Waveform::Square, harmonicsBelowNyquist(f, kRate));
  const size_t period = static_cast<size_t>(std::lround(kRate / f));
  const size_t loopStart = samplesFor(0.25f, kRate);
  const size_t loopEnd = loopStart + period * 48;
  Signal s(loopEnd);
  StateVariableFilter lp;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    // The cutoff moves only until 0.2 s and is frozen after that, so the loop from 0.25 s (11025
    // samples) holds a steady tone.
    lp.set(2600.0f + 3000.0f * decay(std::min(t, 0.2f), 0.05f), 0.25f, kRate);
    const double phase = static_cast<double>(f) * i / kRate;
    // 5 cents up is a ratio of about 1.0029, giving a slow beat against the first saw.
    const double detuned = phase * cents(5.0f);
    s[i] = lp.process(0.6f * saw.at(phase) + 0.35f * saw.at(detuned) + 0.3f * square.at(phase * 0.5)).low;
  }
  crossfadeLoop(s, loopStart, loopEnd, period * 8, true);
  XmInstrument ins = singleSampleInstrument("lead", toXmSample(s, {"lead", kRate, home, loopStart, loopEnd, 38, kCentre}));
  ins.volume.points = {{0, 48}, {3, 64}, {20, 54}};
  ins.volume.sustainPoint = 2;
  ins.fadeout = 2200;
  ins.vibratoType = 0;  // sine
  // A nonzero sweep makes the instrument vibrato arrive gradually, which gives the late onset.
  ins.vibratoSweep = 60;
  ins.vibratoDepth = 5;
  ins.vibratoRate = 14;
  return ins;
}

// A breathy reed flute: a few soft harmonics and a band of breath noise.
XmInstrument reed() {
  constexpr float kRate = 32000.0f;  // Hz
  const int home = xmNote(0, 5);
  const float f = noteFrequency(home);
  const size_t loopStart = samplesFor(0.4f, kRate);
  const size_t loopEnd = samplesFor(2.4f, kRate);
  Signal s(loopEnd);
  Rng rng(41);
  StateVariableFilter breath;
  // The band is centred at twice the note, so the breath noise follows the pitch.
  breath.set(f * 2.0f, 0.7f, kRate);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float p = kTwoPi * f * t;
    const float tone = std::sin(p) + 0.28f * std::sin(2.0f * p + 0.3f) + 0.12f * std::sin(3.0f * p + 0.7f);
    const float air = breath.process(rng.signedUnit()).band * (0.35f + 0.25f * decay(t, 0.08f));
    // The tone fades in over 60 ms (1920 samples at 32 kHz), while the breath is there from the
    // first sample.
    s[i] = tone * std::min(1.0f, t / 0.06f) + air;
  }
  // The noise never repeats, so the loop from 12800 to 76800 samples is blended over a 9600-sample
  // (0.3 s) crossfade.
  crossfadeLoop(s, loopStart, loopEnd, samplesFor(0.3f, kRate), true);
  XmInstrument ins = singleSampleInstrument("reed", toXmSample(s, {"reed", kRate, home, loopStart, loopEnd, 42, kCentre}));
  ins.volume.points = {{0, 20}, {8, 64}, {30, 58}};
  ins.volume.sustainPoint = 2;
  ins.fadeout = 1400;
  ins.vibratoSweep = 40;
  ins.vibratoDepth = 6;
  ins.vibratoRate = 18;
  return ins;
}

}  // namespace

// Builds the chosen voice afresh on every call, and any voice not listed here throws. WarmPadA and
// WarmPadB share one generator and differ only in seed, name and panning, on either side of
// kCentre.
XmInstrument makePitchedInstrument(Voice voice) {
  switch (voice) {
    case Voice::Bass: return bass();
    case Voice::SubBass: return subBass();
    case Voice::WarmPadA: return warmPad(11, 64, "warm pad a");
    case Voice::WarmPadB: return warmPad(12, 192, "warm pad b");
    case Voice::AirPad: return airPad();
    case Voice::Pluck: return pluck();
    case Voice::Bell: return bell();
    case Voice::Lead: return lead();
    case Voice::Reed: return reed();
    default: throw std::invalid_argument("not a pitched voice");
  }
}

}  // namespace content
