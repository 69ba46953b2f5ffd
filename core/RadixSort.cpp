#include "core/RadixSort.h"

#include <cstring>
#include <numeric>

namespace {

// Maps a float's bits to an unsigned key of the same order: negatives are
// flipped whole (larger magnitude sorts first), positives get the sign bit.
inline uint32_t floatKey(uint32_t bits) { return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u); }

}  // namespace

RadixSort& RadixSort::sort(const uint32_t* keys, uint32_t count, bool isSigned) {
  if (!isSigned) {
    sortTransformed(keys, count);
    return *this;
  }
  transformed_.resize(count);
  for (uint32_t i = 0; i < count; ++i) transformed_[i] = keys[i] ^ 0x80000000u;
  sortTransformed(transformed_.data(), count);
  return *this;
}

RadixSort& RadixSort::sort(const float* keys, uint32_t count) {
  transformed_.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &keys[i], sizeof bits);
    transformed_[i] = floatKey(bits);
  }
  sortTransformed(transformed_.data(), count);
  return *this;
}

void RadixSort::sortTransformed(const uint32_t* keys, uint32_t count) {
  if (ranks_.size() != count) {
    ranks_.resize(count);
    std::iota(ranks_.begin(), ranks_.end(), 0u);
  }
  if (count < 2) return;

  // Already in order in the current rank order: nothing to do.
  bool sorted = true;
  for (uint32_t i = 1; i < count && sorted; ++i) sorted = keys[ranks_[i - 1]] <= keys[ranks_[i]];
  if (sorted) return;

  // All four histograms in one read of the keys.
  uint32_t histogram[4][256] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t k = keys[i];
    ++histogram[0][k & 0xff];
    ++histogram[1][(k >> 8) & 0xff];
    ++histogram[2][(k >> 16) & 0xff];
    ++histogram[3][k >> 24];
  }

  ranks2_.resize(count);
  for (int pass = 0; pass < 4; ++pass) {
    const uint32_t* h = histogram[pass];
    const int shift = pass * 8;
    // A byte shared by every key orders nothing: skip the pass.
    if (h[(keys[0] >> shift) & 0xff] == count) continue;
    uint32_t offset[256];
    uint32_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      offset[b] = sum;
      sum += h[b];
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t r = ranks_[i];
      ranks2_[offset[(keys[r] >> shift) & 0xff]++] = r;
    }
    ranks_.swap(ranks2_);
  }
}
