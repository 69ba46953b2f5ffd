// Drums, percussion and the wind: unpitched sounds, recorded to play at their
// own rate on C-4.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/Instruments.h"
#include "content/Random.h"
#include "content/Synth.h"

namespace content {

namespace {

constexpr float kDrumRate = 44100.0f;  // Hz
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr uint8_t kCentre = 128;       // panning

// The result truncates: 0.35 s at 44100 Hz gives 15435 samples.
size_t samplesFor(float seconds, float rate) { return static_cast<size_t>(seconds * rate); }

XmInstrument drum(const char* name, const Signal& s, uint8_t volume, uint8_t panning = kCentre) {
  // Drums are recorded at 44100 Hz against the middle-C note with loop bounds of zero, whereas
  // wind passes real loop bounds.
  return singleSampleInstrument(name, toXmSample(s, {name, kDrumRate, kXmMiddleC, 0, 0, volume, panning}));
}

Signal kick() {
  constexpr float kLength = 0.5f;       // seconds
  constexpr float kLowPitch = 46.0f;    // Hz, where the sweep settles
  constexpr float kPitchDrop = 120.0f;  // Hz added at the start
  Signal s(samplesFor(kLength, kDrumRate));
  // Every generator seeds its own Rng with a fixed number, so its noise is the same on every run.
  Rng rng(1);
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kDrumRate;
    // The pitch is 46 Hz plus 120 Hz scaled by a fast decay, so it sweeps down and settles at 46
    // Hz. The phase is accumulated in double rather than computed as f × t, so the changing
    // frequency does not make the wave jump.
    const float f = kLowPitch + kPitchDrop * decay(t, 0.035f);
    phase += f / kDrumRate;
    const float body = std::sin(kTwoPi * static_cast<float>(phase)) * decay(t, 0.22f);
    const float click = rng.signedUnit() * decay(t, 0.003f) * 0.4f;
    // tanh soft-clips the boosted sum, keeping it inside −1 to 1.
    s[i] = std::tanh(1.6f * (body + click));
  }
  fadeEdges(s, 0, 200);
  return s;
}

Signal snare() {
  constexpr float kLength = 0.35f;  // seconds
  Signal s(samplesFor(kLength, kDrumRate));
  Rng rng(2);
  StateVariableFilter f;
  f.set(3200.0f, 0.2f, kDrumRate);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kDrumRate;
    // Two sine partials at 185 and 330 Hz form the drum body under the filtered noise.
    const float tone = (std::sin(kTwoPi * 185.0f * t) + 0.5f * std::sin(kTwoPi * 330.0f * t)) * decay(t, 0.045f);
    const auto n = f.process(rng.signedUnit());
    const float noise = (n.band * 1.5f + n.high * 0.5f) * decay(t, 0.085f);
    s[i] = 0.6f * tone + noise;
  }
  fadeEdges(s, 0, 300);
  return s;
}

Signal hat(float length, float timeConstant, uint64_t seed) {
  Signal s(samplesFor(length, kDrumRate));
  Rng rng(seed);
  StateVariableFilter f;
  f.set(7500.0f, 0.3f, kDrumRate);
  // A few square partials at unrelated frequencies give the metal its ring.
  const float partials[] = {317.0f, 421.0f, 532.0f, 613.0f, 781.0f, 897.0f};
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kDrumRate;
    float metal = 0.0f;
    // Each partial is multiplied by 7.3 (317 Hz becomes about 2314 Hz) and turned into a square
    // wave by its sign. The six together range from −6 to 6 before the 0.05 scale.
    for (const float p : partials) metal += std::sin(kTwoPi * p * 7.3f * t) > 0.0f ? 1.0f : -1.0f;
    const auto n = f.process(rng.signedUnit() * 0.7f + metal * 0.05f);
    // Only the high-pass output is kept.
    s[i] = n.high * decay(t, timeConstant);
  }
  fadeEdges(s, 0, 300);
  return s;
}

Signal clap() {
  constexpr float kLength = 0.4f;          // seconds
  constexpr float kBurstSpacing = 0.011f;  // seconds between the hands
  Signal s(samplesFor(kLength, kDrumRate));
  Rng rng(4);
  StateVariableFilter f;
  f.set(1300.0f, 0.45f, kDrumRate);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kDrumRate;
    // The tail starts only after the third burst, at 33 ms; before that this envelope is 0.
    float env = decay(std::max(0.0f, t - 3.0f * kBurstSpacing), 0.11f) * (t >= 3.0f * kBurstSpacing ? 1.0f : 0.0f);
    // Three bursts cover 0–11, 11–22 and 22–33 ms, each restarting a 4 ms decay; max keeps the
    // louder of the burst and the tail.
    for (int b = 0; b < 3; ++b) {
      const float tb = t - static_cast<float>(b) * kBurstSpacing;
      if (tb >= 0.0f && tb < kBurstSpacing) env = std::max(env, decay(tb, 0.004f));
    }
    s[i] = f.process(rng.signedUnit()).band * env;
  }
  fadeEdges(s, 0, 300);
  return s;
}

Signal crash() {
  constexpr float kLength = 2.2f;  // seconds
  Signal s(samplesFor(kLength, kDrumRate));
  Rng rng(5);
  StateVariableFilter high;
  high.set(4200.0f, 0.1f, kDrumRate);
  StateVariableFilter body;
  body.set(6500.0f, 0.5f, kDrumRate);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kDrumRate;
    const float n = rng.signedUnit();
    s[i] = (high.process(n).high * 0.7f + body.process(n).band * 0.5f) *
           (decay(t, 0.6f) * 0.8f + 0.2f * decay(t, 0.05f)) * std::min(1.0f, t / 0.002f);
  }
  fadeEdges(s, 0, 4000);
  return s;
}

Signal doum() {
  constexpr float kLength = 0.6f;  // seconds
  Signal s(samplesFor(kLength, kDrumRate));
  Rng rng(6);
  double phase = 0.0;
  StateVariableFilter f;
  f.set(900.0f, 0.2f, kDrumRate);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kDrumRate;
    // The pitch falls from 122 Hz towards 92 Hz as the 20 ms decay runs out.
    phase += (92.0f + 30.0f * decay(t, 0.02f)) / kDrumRate;
    const float body = std::sin(kTwoPi * static_cast<float>(phase)) * decay(t, 0.28f);
    const float skin = f.process(rng.signedUnit()).low * decay(t, 0.02f);
    s[i] = body + 0.6f * skin;
  }
  fadeEdges(s, 0, 400);
  return s;
}

Signal tek() {
  constexpr float kLength = 0.2f;  // seconds
  Signal s(samplesFor(kLength, kDrumRate));
  Rng rng(7);
  StateVariableFilter f;
  f.set(2600.0f, 0.6f, kDrumRate);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kDrumRate;
    const float ring = std::sin(kTwoPi * 640.0f * t) * decay(t, 0.03f);
    s[i] = 0.5f * ring + f.process(rng.signedUnit()).band * decay(t, 0.018f);
  }
  fadeEdges(s, 0, 200);
  return s;
}

Signal shaker() {
  constexpr float kLength = 0.15f;  // seconds
  Signal s(samplesFor(kLength, kDrumRate));
  Rng rng(8);
  StateVariableFilter f;
  f.set(6000.0f, 0.4f, kDrumRate);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kDrumRate;
    // A 12 ms ramp softens the attack: at 6 ms the envelope is half of the decay.
    const float env = std::min(1.0f, t / 0.012f) * decay(t, 0.035f);
    s[i] = f.process(rng.signedUnit()).band * env;
  }
  fadeEdges(s, 0, 200);
  return s;
}

// Wind: noise through a resonant band that wanders slowly, looped.
XmInstrument wind() {
  constexpr float kRate = 22050.0f;   // Hz
  constexpr float kLength = 6.0f;     // seconds
  constexpr float kLoopStart = 1.0f;  // seconds
  constexpr float kFade = 1.0f;       // seconds
  Signal s(samplesFor(kLength, kRate));
  Rng rng(9);
  StateVariableFilter f;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    // The band centre wanders between 700 − 350 − 200 = 150 Hz and 1250 Hz. The filter is reset
    // every sample to follow it.
    const float centre = 700.0f + 350.0f * std::sin(kTwoPi * 0.21f * t) + 200.0f * std::sin(kTwoPi * 0.53f * t + 1.0f);
    f.set(centre, 0.75f, kRate);
    const float gust = 0.6f + 0.4f * std::sin(kTwoPi * 0.17f * t + 0.5f);
    s[i] = f.process(rng.signedUnit()).band * gust;
  }
  const size_t loopStart = samplesFor(kLoopStart, kRate);
  crossfadeLoop(s, loopStart, s.size(), samplesFor(kFade, kRate), true);
  XmInstrument ins = singleSampleInstrument(
      "wind", toXmSample(s, {"wind", kRate, kXmMiddleC, loopStart, s.size(), 48, kCentre}));
  // The volume envelope is (tick, level) points: it rises from 0 to 64 over 80 ticks and holds at
  // point 2 while the note is held, then fades out at rate 500.
  ins.volume.points = {{0, 0}, {80, 64}, {100, 64}};
  ins.volume.sustainPoint = 2;
  ins.fadeout = 500;
  return ins;
}

}  // namespace

XmInstrument makeInstrument(Voice voice) {
  switch (voice) {
    case Voice::Kick: return drum("kick", kick(), 64);
    case Voice::Snare: return drum("snare", snare(), 52);
    // Hats sit at 160, right of the centre of 128; clap, doum and shaker sit left of it.
    case Voice::ClosedHat: return drum("closed hat", hat(0.12f, 0.022f, 3), 30, 160);
    case Voice::OpenHat: return drum("open hat", hat(0.6f, 0.17f, 13), 26, 160);
    case Voice::Clap: return drum("clap", clap(), 44, 112);
    case Voice::Crash: return drum("crash", crash(), 34, 150);
    case Voice::Doum: return drum("doum", doum(), 56, 110);
    case Voice::Tek: return drum("tek", tek(), 36, 150);
    case Voice::Shaker: return drum("shaker", shaker(), 24, 96);
    case Voice::Wind: return wind();
    // Any voice not handled above, from Bass to Reed, is made by makePitchedInstrument.
    default: return makePitchedInstrument(voice);
  }
}

}  // namespace content
