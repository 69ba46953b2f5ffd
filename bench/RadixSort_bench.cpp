// The radix sort against std::stable_sort on the same job: ordering the
// indices of 32-bit keys (floats with negatives, signed integers) without
// moving the keys. Prints radix speed-up ratios at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "core/RadixSort.h"

namespace {

// Key counts registered for every benchmark through Apply; the summary walks the same list, so a
// size added here appears in both.
constexpr uint32_t kSizes[] = {1000, 10000, 100000, 1000000};  // keys

template <typename Key>
std::vector<Key> randomKeys(uint32_t n);

template <>
std::vector<float> randomKeys<float>(uint32_t n) {
  // Seeding with n makes the keys fixed per size, so the radix and std::stable_sort cases of one
  // size sort identical data.
  std::mt19937 random(n);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  std::vector<float> keys(n);
  for (float& k : keys) k = value(random);
  return keys;
}

template <>
std::vector<int32_t> randomKeys<int32_t>(uint32_t n) {
  std::mt19937 random(n);
  std::vector<int32_t> keys(n);
  // The full 32-bit generator output, reinterpreted as signed, gives roughly half negative keys.
  for (int32_t& k : keys) k = static_cast<int32_t>(random());
  return keys;
}

template <typename Key>
void radixSort(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const std::vector<Key> keys = randomKeys<Key>(n);
  RadixSort sorter;
  for (auto _ : state) {
    sorter.reset();  // start from index order, as std::stable_sort does below
    sorter.sort(keys.data(), n);
    benchmark::DoNotOptimize(sorter.ranks());
  }
  // Counting n items per iteration makes the reported rate keys per second.
  state.SetItemsProcessed(state.iterations() * n);
}

template <typename Key>
void stableSort(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const std::vector<Key> keys = randomKeys<Key>(n);
  std::vector<uint32_t> order(n);
  for (auto _ : state) {
    std::iota(order.begin(), order.end(), 0u);
    // Equal keys keep ascending index order, because the sort is stable and starts from iota.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// These must match the key parts of the registered names, which the summary rebuilds as
// "radix/float/1000" and so on.
const char* const kKeyNames[] = {"float", "int32"};

bool registerAll() {
  auto sizes = [](benchmark::internal::Benchmark* b) {
    for (uint32_t n : kSizes) b->Arg(n);
  };
  benchmark::RegisterBenchmark("radix/float", radixSort<float>)->Apply(sizes);
  benchmark::RegisterBenchmark("stable_sort/float", stableSort<float>)->Apply(sizes);
  benchmark::RegisterBenchmark("radix/int32", radixSort<int32_t>)->Apply(sizes);
  benchmark::RegisterBenchmark("stable_sort/int32", stableSort<int32_t>)->Apply(sizes);
  // Each found value is taken as seconds per sort: 0.002 s over 100000 keys prints 20.00 ns/key.
  return bench::addSummary([](const bench::Results& results) {
    std::printf("\nstd::stable_sort time / radix sort time (higher is better for the radix sort)\n");
    std::printf("%10s %10s %14s %14s %8s\n", "keys", "key", "radix ns/key", "stable ns/key", "ratio");
    for (uint32_t n : kSizes) {
      for (const char* key : kKeyNames) {
        const std::string suffix = std::string(key) + "/" + std::to_string(n);
        const auto radix = results.find("radix/" + suffix);
        const auto stable = results.find("stable_sort/" + suffix);
        // A size or key type missing from either side, such as one left out by a filter, prints no
        // row.
        if (radix == results.end() || stable == results.end()) continue;
        std::printf("%10u %10s %14.2f %14.2f %7.1fx\n", n, key, radix->second * 1e9 / n, stable->second * 1e9 / n,
                    stable->second / radix->second);
      }
    }
  });
}

// Registration runs during static initialisation, before main starts the benchmarks.
[[maybe_unused]] const bool registered = registerAll();

}  // namespace
