#pragma once
// Stable radix sort of 32-bit keys in four 8-bit passes with counting
// histograms. It sorts indices (ranks), not the keys. Each call takes the
// order left by the previous call as its input order, so successive calls
// compose into a multi-key sort: sort by the least significant key first.
// A call whose keys are already in order (in that input order) returns at once.

#include <cstdint>
#include <vector>

class RadixSort {
 public:
  // Sorts unsigned keys, or signed ones (two's complement) when isSigned.
  RadixSort& sort(const uint32_t* keys, uint32_t count, bool isSigned = false);
  RadixSort& sort(const int32_t* keys, uint32_t count) {
    return sort(reinterpret_cast<const uint32_t*>(keys), count, true);
  }
  // Sorts IEEE floats (negative values included; -0 sorts before +0).
  RadixSort& sort(const float* keys, uint32_t count);

  // The indices of the keys in sorted order; count entries.
  const uint32_t* ranks() const { return ranks_.data(); }
  uint32_t count() const { return static_cast<uint32_t>(ranks_.size()); }
  // Forgets the previous order: the next call starts from 0, 1, 2, ...
  void reset() { ranks_.clear(); }

 private:
  // Sorts by already-transformed unsigned keys.
  void sortTransformed(const uint32_t* keys, uint32_t count);

  std::vector<uint32_t> ranks_;
  std::vector<uint32_t> ranks2_;
  std::vector<uint32_t> transformed_;
};
