// Envelope evaluation speed: curves of 100 TCB keys and of 100 two-
// dimensional Bezier keys, evaluated at random times spread over the keys and
// a little beyond them at both ends (fixed seeds). Prints millions of
// evaluations per second at the end, from the fastest repetition.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/BenchMain.h"
#include "scene/Envelope.h"

namespace {

constexpr int kKeyCount = 100;            // keys per envelope
constexpr int kTimeCount = 1 << 16;       // evaluation times per timed pass
constexpr float kMeanKeyGap = 0.5f;       // seconds between keys, on average
constexpr float kOvershoot = 0.05f;       // share of the key range evaluated before and after the keys
constexpr uint32_t kKeySeed = 1234;
constexpr uint32_t kTimeSeed = 5678;
constexpr float kThirdOfSpan = 1.0f / 3.0f;  // handle length, share of the neighbouring span

// Key times with uneven gaps, values wandering up and down.
std::vector<Envelope::Key> baseKeys() {
  std::mt19937 random(kKeySeed);
  std::uniform_real_distribution<float> gap(0.2f * kMeanKeyGap, 1.8f * kMeanKeyGap), step(-3.0f, 3.0f),
      tcb(-0.5f, 0.5f);
  std::vector<Envelope::Key> keys(kKeyCount);
  float time = 0.0f;   // seconds
  float value = 0.0f;
  for (Envelope::Key& k : keys) {
    k.time = time;
    k.value = value;
    k.tension = tcb(random);
    k.continuity = tcb(random);
    k.bias = tcb(random);
    time += gap(random);
    value += step(random);
  }
  return keys;
}

Envelope tcbEnvelope() {
  Envelope e;
  for (Envelope::Key k : baseKeys()) {
    k.shape = Envelope::kShapeTCB;
    e.addKey(k);
  }
  return e;
}

// Handles a third of the way to the neighbouring keys, along the line through
// them (a smooth curve, the way an editor sets 2D Bezier handles by default).
Envelope bezier2DEnvelope() {
  std::vector<Envelope::Key> keys = baseKeys();
  for (size_t i = 0; i < keys.size(); ++i) {
    const Envelope::Key& prev = keys[i > 0 ? i - 1 : i];
    const Envelope::Key& next = keys[i + 1 < keys.size() ? i + 1 : i];
    const float dt = next.time - prev.time;  // seconds
    const float slope = dt > 0.0f ? (next.value - prev.value) / dt : 0.0f;
    const float inLength = (keys[i].time - prev.time) * kThirdOfSpan;   // seconds
    const float outLength = (next.time - keys[i].time) * kThirdOfSpan;  // seconds
    Envelope::Key& k = keys[i];
    k.shape = Envelope::kShapeBezier2D;
    k.p[0] = -inLength;
    k.p[1] = -inLength * slope;
    k.p[2] = outLength;
    k.p[3] = outLength * slope;
  }
  Envelope e;
  for (const Envelope::Key& k : keys) e.addKey(k);
  return e;
}

// Uniform random times over the keys' range widened by kOvershoot each side.
std::vector<float> randomTimes(const Envelope& e) {
  const float first = e.keys().front().time, last = e.keys().back().time;  // seconds
  const float margin = (last - first) * kOvershoot;                       // seconds
  std::mt19937 random(kTimeSeed);
  std::uniform_real_distribution<float> time(first - margin, last + margin);
  std::vector<float> times(kTimeCount);
  for (float& t : times) t = time(random);
  return times;
}

void evaluate(benchmark::State& state, const Envelope& e) {
  const std::vector<float> times = randomTimes(e);
  for (auto _ : state) {
    float sum = 0.0f;
    for (float t : times) sum += e.evaluate(t);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kTimeCount);
}

void tcb(benchmark::State& state) { evaluate(state, tcbEnvelope()); }
void bezier2D(benchmark::State& state) { evaluate(state, bezier2DEnvelope()); }

bool registerAll() {
  // The fastest of several repetitions: the machine is shared.
  constexpr int kRepetitions = 5;
  benchmark::RegisterBenchmark("envelope/tcb", tcb)->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("envelope/bezier2d", bezier2D)->Repetitions(kRepetitions);
  return bench::addSummary([](const bench::Results& results) {
    std::printf("\nEnvelopes of %d keys, %d random times %.0f%% beyond the keys at each end\n", kKeyCount, kTimeCount,
                kOvershoot * 100.0f);
    std::printf("%-20s %12s %16s\n", "envelope", "ns/eval", "M evals/s");
    for (const char* name : {"envelope/tcb", "envelope/bezier2d"}) {
      const auto found = results.find(name);
      if (found == results.end()) continue;
      const double seconds = found->second / kTimeCount;  // per evaluation
      std::printf("%-20s %12.1f %16.2f\n", name, seconds * 1e9, 1e-6 / seconds);
    }
  });
}

[[maybe_unused]] const bool registered = registerAll();

}  // namespace
