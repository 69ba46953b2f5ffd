// Columns put on the scene file's grid store and read back unchanged through
// the persistence layer's own quantised columns, and move only a little.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/Random.h"
#include "content/StoredGrid.h"
#include "persistence/persistent_memory.h"

namespace {

std::vector<float> storedAndRead(const std::vector<float>& column) {
  persistent_memory out;
  out.writeQuantisedColumn(column);
  persistent_memory in(out.bytes());
  return in.readQuantisedColumn(static_cast<uint32_t>(column.size()));
}

std::vector<float> randomColumn(float lo, float hi, int count, uint64_t seed) {
  content::Rng rng(seed);
  std::vector<float> column;
  for (int i = 0; i < count; ++i) column.push_back(rng.range(lo, hi));
  return column;
}

TEST(StoredGrid, SnappedColumnsReadBackExactly) {
  struct Case {
    const char* what;
    std::vector<float> column;
  };
  const Case cases[] = {
      {"a cube's corners", {-0.4f, 0.4f, 0.4f, -0.4f}},
      {"a hall from floor to ceiling", randomColumn(0.0f, 9.0f, 4000, 1)},
      {"a wide ground", randomColumn(-200.0f, 250.0f, 500, 2)},
      {"small and signed", randomColumn(-1e-3f, 2e-3f, 300, 3)},
      {"one value repeated", {2.5f, 2.5f, 2.5f}},
      {"a single value", {-7.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> column = c.column;
    ASSERT_NO_THROW(content::snapToStoredGrid(column));
    EXPECT_EQ(storedAndRead(column), column);
    const float min = *std::min_element(c.column.begin(), c.column.end());
    const float max = *std::max_element(c.column.begin(), c.column.end());
    EXPECT_EQ(*std::min_element(column.begin(), column.end()), min);
    // Within a couple of hundred steps of the grid.
    const float tolerance = std::max((max - min) / 65535.0f * 200.0f, 1e-6f);
    for (size_t i = 0; i < column.size(); ++i) EXPECT_NEAR(column[i], c.column[i], tolerance);
  }
}

TEST(StoredGrid, OnlyAcceptedValuesAreUsed) {
  // Texture rows come back as 1 - v: only values that some v gives exactly.
  auto exactFlip = [](float t) { return 1.0f - (1.0f - t) == t; };
  std::vector<float> column = randomColumn(-7.7f, 1.0f, 2000, 4);
  content::snapToStoredGrid(column, exactFlip);
  EXPECT_EQ(storedAndRead(column), column);
  EXPECT_TRUE(std::all_of(column.begin(), column.end(), exactFlip));
}

}  // namespace
