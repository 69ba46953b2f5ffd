// The whole show, headless, on the content the content build made in the
// build folder: frames drawn at fixed show times from the disclaimer's
// answer to the end picture, under both loading choices, with what each
// section should show checked by pixel statistics.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessShow.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800;   // pixels
constexpr int kHeight = 600;  // pixels

using Frame = std::vector<uint8_t>;

// Statistics of one rectangle of a frame (rows from the top).
struct Region {
  int left, top, width, height;
};

constexpr Region kWholeFrame{0, 0, kWidth, kHeight};

// The share of pixels of `region` that are not (nearly) black.
double litShare(const Frame& frame, const Region& region) {
  size_t lit = 0;
  for (int y = region.top; y < region.top + region.height; ++y)
    for (int x = region.left; x < region.left + region.width; ++x) {
      const uint8_t* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 3];
      if (p[0] + p[1] + p[2] > 24) ++lit;
    }
  return static_cast<double>(lit) / (static_cast<double>(region.width) * region.height);
}

// The mean of each channel over `region`.
struct Mean {
  double r, g, b;
};
Mean meanColour(const Frame& frame, const Region& region) {
  double sum[3] = {0, 0, 0};
  for (int y = region.top; y < region.top + region.height; ++y)
    for (int x = region.left; x < region.left + region.width; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += frame[(static_cast<size_t>(y) * kWidth + x) * 3 + c];
  const double n = static_cast<double>(region.width) * region.height;
  return {sum[0] / n, sum[1] / n, sum[2] / n};
}

// The mean absolute difference per channel between two regions' pixels.
double difference(const Frame& frame, const Region& a, const Region& b) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(int(frame[(static_cast<size_t>(a.top + y) * kWidth + a.left + x) * 3 + c]) -
                        int(frame[(static_cast<size_t>(b.top + y) * kWidth + b.left + x) * 3 + c]));
  return sum / (3.0 * a.width * a.height);
}

// How many distinct colours (to 4 bits a channel) a region holds: a flat
// fill has one or two, a drawn scene many.
size_t colourVariety(const Frame& frame, const Region& region) {
  std::vector<bool> seen(4096, false);
  size_t count = 0;
  for (int y = region.top; y < region.top + region.height; ++y)
    for (int x = region.left; x < region.left + region.width; ++x) {
      const uint8_t* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 3];
      const int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
      if (!seen[key]) {
        seen[key] = true;
        ++count;
      }
    }
  return count;
}

class WholeShowTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const fs::path content = KRV_SHOW_CONTENT_DIR;
    if (!fs::exists(content / "demo" / "mosquee.krv"))
      GTEST_SKIP() << "the show's content is not built in " << content << " (ninja content)";
    previous_ = fs::current_path();
    fs::current_path(content);
    std::string error;
    show_ = krv::HeadlessShow::open(GetParam(), &error);
    if (!show_) GTEST_SKIP() << error;
  }

  void TearDown() override {
    show_.reset();
    if (!previous_.empty()) fs::current_path(previous_);
  }

  // Draws every frame from the last drawn time to `time` at `step` seconds,
  // then the frame at `time`, which it returns.
  Frame runTo(float time, float step = 1.0f) {
    while (now_ + step < time) {
      now_ += step;
      show_->drawFrame(now_);
    }
    now_ = time;
    show_->drawFrame(now_);
    return show_->readFrame();
  }

  std::unique_ptr<krv::HeadlessShow> show_;
  fs::path previous_;
  float now_ = 0.0f;
};

TEST_P(WholeShowTest, EachSectionShowsWhatItShould) {
  // Intro: the knot turning over the sky, film strips at the right.
  Frame intro = runTo(6.0f);
  EXPECT_GT(litShare(intro, kWholeFrame), 0.9);
  EXPECT_GT(colourVariety(intro, {200, 150, 400, 300}), 20u);

  // Shadows: the emblem and its orbiters behind the frontdrop.
  Frame shadows = runTo(15.5f + 12.0f);
  EXPECT_GT(litShare(shadows, kWholeFrame), 0.5);
  EXPECT_GT(colourVariety(shadows, {200, 150, 400, 300}), 20u);

  // Mosque, cubes, metaballs, fireworks: each scene fills the screen.
  for (float time : {42.5f + 10.0f, 75.1f + 6.0f, 93.6f + 8.0f, 126.6f + 10.0f}) {
    Frame scene = runTo(time);
    EXPECT_GT(litShare(scene, kWholeFrame), 0.3) << time;
    EXPECT_GT(colourVariety(scene, kWholeFrame), 20u) << time;
  }

  // Finale: four cameras, four different quarters.
  Frame finale = runTo(166.1f + 20.0f);
  const Region quarters[4] = {{0, 0, 400, 300}, {400, 0, 400, 300}, {0, 300, 400, 300}, {400, 300, 400, 300}};
  for (const Region& quarter : quarters) EXPECT_GT(litShare(finale, quarter), 0.2);
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_GT(difference(finale, quarters[a], quarters[b]), 4.0) << a << " " << b;

  // The end picture, still once the finale's flash (until 242.35 s) is over.
  Frame end = runTo(241.1f + 1.5f);
  Frame later = runTo(241.1f + 20.0f, 5.0f);
  EXPECT_GT(litShare(end, kWholeFrame), 0.1);
  EXPECT_EQ(end, later);
  const Mean mean = meanColour(end, kWholeFrame);
  EXPECT_GT(mean.r + mean.g + mean.b, 30.0);
}

INSTANTIATE_TEST_SUITE_P(LoadingChoices, WholeShowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Background" : "Foreground"; });

}  // namespace
