// The stable radix sort of 32-bit keys: ordering, stability, composition of
// successive calls into a multi-key sort.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "core/RadixSort.h"

namespace {

std::vector<uint32_t> ranksOf(const RadixSort& sorter) {
  return std::vector<uint32_t>(sorter.ranks(), sorter.ranks() + sorter.count());
}

// The reference: indices stably sorted by key, starting from `order`.
template <typename Key>
std::vector<uint32_t> referenceSort(const std::vector<Key>& keys, std::vector<uint32_t> order) {
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  return order;
}

std::vector<uint32_t> identity(size_t n) {
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  return order;
}

TEST(RadixSort, UnsignedSignedAndFloatKeys) {
  const std::vector<uint32_t> unsignedKeys = {0x80000000u, 1, 0xffffffffu, 0, 1, 0x00010000u};
  RadixSort u;
  u.sort(unsignedKeys.data(), 6);
  EXPECT_EQ((std::vector<uint32_t>{3, 1, 4, 5, 0, 2}), ranksOf(u));

  // The same bits read as two's complement: the top bit makes them negative.
  RadixSort asSigned;
  asSigned.sort(unsignedKeys.data(), 6, true);
  EXPECT_EQ((std::vector<uint32_t>{0, 2, 3, 1, 4, 5}), ranksOf(asSigned));

  const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
  const std::vector<int32_t> signedKeys = {3, -1, 0, small, big, -1, -256, 255};
  RadixSort s;
  s.sort(signedKeys.data(), 8);
  EXPECT_EQ((std::vector<uint32_t>{3, 6, 1, 5, 2, 0, 7, 4}), ranksOf(s));

  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> floatKeys = {-0.5f, 2.0f, -3.0f, 0.0f, -0.0f, 1e-30f, -inf, inf, -1e-30f, -3.0f};
  RadixSort f;
  f.sort(floatKeys.data(), 10);
  // Larger negatives first; -0 sorts before +0; equal keys keep their order.
  EXPECT_EQ((std::vector<uint32_t>{6, 2, 9, 0, 8, 4, 3, 5, 1, 7}), ranksOf(f));
}

TEST(RadixSort, SuccessiveCallsComposeIntoAMultiKeySort) {
  // Sort by the secondary key first, then by the primary one: the result is
  // ordered by primary, then secondary, then original position.
  const std::vector<int32_t> primary = {2, 1, 2, 1, 0, 2, 1};
  const std::vector<float> secondary = {0.5f, -1.0f, 0.5f, 3.0f, 7.0f, -2.0f, -1.0f};
  RadixSort sorter;
  sorter.sort(secondary.data(), 7).sort(primary.data(), 7);
  EXPECT_EQ((std::vector<uint32_t>{4, 1, 6, 3, 5, 0, 2}), ranksOf(sorter));
}

TEST(RadixSort, KeysAlreadyInOrderKeepThePreviousOrder) {
  RadixSort sorter;
  const std::vector<uint32_t> descending = {2, 1, 0};
  sorter.sort(descending.data(), 3);
  ASSERT_EQ((std::vector<uint32_t>{2, 1, 0}), ranksOf(sorter));

  // In the current order (2, 1, 0) these read 1, 2, 3: already sorted.
  const std::vector<uint32_t> inRankOrder = {3, 2, 1};
  sorter.sort(inRankOrder.data(), 3);
  EXPECT_EQ((std::vector<uint32_t>{2, 1, 0}), ranksOf(sorter));

  // All equal: nothing moves either.
  const std::vector<uint32_t> equal = {5, 5, 5};
  sorter.sort(equal.data(), 3);
  EXPECT_EQ((std::vector<uint32_t>{2, 1, 0}), ranksOf(sorter));

  // Sorted by index but not in the current order: this one must sort.
  const std::vector<uint32_t> inIndexOrder = {1, 2, 3};
  sorter.sort(inIndexOrder.data(), 3);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), ranksOf(sorter));
}

TEST(RadixSort, ResetAndANewCountStartFromIndexOrder) {
  RadixSort sorter;
  const std::vector<uint32_t> keys = {9, 8, 7, 6};
  sorter.sort(keys.data(), 4);
  sorter.reset();
  const std::vector<uint32_t> equal = {1, 1, 1, 1};
  sorter.sort(equal.data(), 4);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), ranksOf(sorter));

  sorter.sort(keys.data(), 4);
  sorter.sort(equal.data(), 3);  // another count: the old order does not apply
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), ranksOf(sorter));

  sorter.sort(keys.data(), 1);
  EXPECT_EQ((std::vector<uint32_t>{0}), ranksOf(sorter));
  sorter.sort(keys.data(), 0);
  EXPECT_EQ(0u, sorter.count());
}

// Random keys of several spreads (full range, a few values so that many are
// equal, differences only in the top or bottom byte) sorted one and two keys
// at a time, against std::stable_sort.
TEST(RadixSort, MatchesStableSortOnRandomKeys) {
  std::mt19937 random(1234);
  struct Spread {
    const char* name;
    uint32_t mask;
  };
  const Spread spreads[] = {
      {"full range", 0xffffffffu},
      {"few values", 0x00000007u},
      {"top byte only", 0xff000000u},
      {"bottom byte only", 0x000000ffu},
      {"middle bytes", 0x00ffff00u},
  };
  for (const Spread& spread : spreads) {
    for (uint32_t n : {2u, 17u, 300u, 5000u}) {
      SCOPED_TRACE(testing::Message() << spread.name << ", " << n << " keys");
      std::vector<uint32_t> bits(n), bits2(n);
      for (uint32_t i = 0; i < n; ++i) {
        bits[i] = random() & spread.mask;
        bits2[i] = random() & spread.mask;
      }
      std::vector<int32_t> ints(n);
      std::vector<float> floats(n);
      for (uint32_t i = 0; i < n; ++i) {
        ints[i] = static_cast<int32_t>(bits[i]);
        // Keep the floats finite: NaNs have no order to compare against.
        const uint32_t f = (bits[i] & 0x7f800000u) == 0x7f800000u ? bits[i] & 0xbfffffffu : bits[i];
        std::memcpy(&floats[i], &f, sizeof f);
      }

      RadixSort u, s, fl, two;
      u.sort(bits.data(), n);
      EXPECT_EQ(referenceSort(bits, identity(n)), ranksOf(u));
      s.sort(ints.data(), n);
      EXPECT_EQ(referenceSort(ints, identity(n)), ranksOf(s));
      fl.sort(floats.data(), n);
      const std::vector<uint32_t> floatOrder = ranksOf(fl);
      const std::vector<uint32_t> expected = referenceSort(floats, identity(n));
      // -0 and +0 compare equal for std::stable_sort but not here: compare keys.
      for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(floats[expected[i]], floats[floatOrder[i]]) << i;

      two.sort(bits2.data(), n).sort(ints.data(), n);
      EXPECT_EQ(referenceSort(ints, referenceSort(bits2, identity(n))), ranksOf(two));
    }
  }
}

}  // namespace
