// A show started at a show time draws, at that time, the frame a straight
// play from 0 draws there: at every section start, just before and just
// after each, and in the middle of each section. The straight play draws a
// frame every second of show time as well, so what it carries from frame to
// frame (brushes, loads, released pictures) carries as it does live. Both
// run with the disclaimer's No, so the started show must read in the
// foreground the scenes a play from 0 reads on loader threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/EntryOptions.h"
#include "app/HeadlessShow.h"
#include "app/ShowScript.h"

namespace {

namespace fs = std::filesystem;

using Frame = std::vector<uint8_t>;

// One frame at 60 Hz: "just before" and "just after" a section start.
constexpr float kNear = 1.0f / 60.0f;  // seconds
// The straight play's pace between the times compared.
constexpr float kPlayStep = 1.0f;  // seconds

struct Section {
  const char* name;
  float start;  // seconds
  float end;    // seconds: the next section's start
};

// How a section shows in a test's parameter (its name, not its bytes).
void PrintTo(const Section& section, std::ostream* out) {
  *out << section.name << " " << section.start << " s to " << section.end << " s";
}

constexpr Section kSections[] = {
    {"Intro", krv::kSectionIntro, krv::kSectionShadows},
    {"Shadows", krv::kSectionShadows, krv::kSectionMosque},
    {"Mosque", krv::kSectionMosque, krv::kSectionCubes},
    {"Cubes", krv::kSectionCubes, krv::kSectionMetaballs},
    {"Metaballs", krv::kSectionMetaballs, krv::kSectionFireworks},
    {"Fireworks", krv::kSectionFireworks, krv::kSectionFinale},
    {"Finale", krv::kSectionFinale, krv::kSectionEnd},
    {"End", krv::kSectionEnd, krv::kLatestShowTime},
};

// The times compared in one section, in order.
std::vector<float> timesOf(const Section& section) {
  std::vector<float> times;
  if (section.start > 0.0f) times.push_back(section.start - kNear);
  times.push_back(section.start);
  times.push_back(section.start + kNear);
  times.push_back((section.start + section.end) * 0.5f);
  return times;
}

// How two frames differ: pixels with any channel apart, and the widest gap.
struct Difference {
  size_t pixels = 0;
  int widest = 0;
};

Difference compare(const Frame& a, const Frame& b) {
  Difference d;
  for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    int gap = 0;
    for (size_t c = 0; c < 3; ++c) gap = std::max(gap, std::abs(int(a[i + c]) - int(b[i + c])));
    if (gap > 0) ++d.pixels;
    d.widest = std::max(d.widest, gap);
  }
  return d;
}

// The share of pixels that are not black: a frame of nothing would make a
// comparison of two frames of nothing pass.
double litShare(const Frame& frame) {
  size_t lit = 0;
  for (size_t i = 0; i + 2 < frame.size(); i += 3)
    if (frame[i] + frame[i + 1] + frame[i + 2] > 24) ++lit;
  return double(lit) / double(frame.size() / 3);
}

class StartAnywhere : public ::testing::TestWithParam<Section> {
 protected:
  void SetUp() override {
    const fs::path content = KRV_SHOW_CONTENT_DIR;
    ASSERT_TRUE(fs::exists(content / "demo" / "mosquee.krv"))
        << "the show's content is not built in " << content << " (ninja content)";
    previous_ = fs::current_path();
    fs::current_path(content);
  }
  void TearDown() override {
    if (!previous_.empty()) fs::current_path(previous_);
  }

  // A show opened for one play; the test fails with the reason when there
  // is no headless OpenGL.
  static std::unique_ptr<krv::HeadlessShow> openShow() {
    std::string error;
    std::unique_ptr<krv::HeadlessShow> show = krv::HeadlessShow::open(true, &error);
    EXPECT_TRUE(show) << "no headless show: " << error;
    return show;
  }

  fs::path previous_;
};

TEST_P(StartAnywhere, TheFrameAtTheStartIsTheStraightPlaysFrame) {
  const std::vector<float> times = timesOf(GetParam());

  // Each start on a show of its own: one frame, at the start.
  std::vector<Frame> started;
  for (float time : times) {
    std::unique_ptr<krv::HeadlessShow> show = openShow();
    ASSERT_TRUE(show);
    show->drawFrame(time);
    started.push_back(show->readFrame());
  }

  std::unique_ptr<krv::HeadlessShow> show = openShow();
  ASSERT_TRUE(show);
  float now = 0.0f;
  show->drawFrame(now);
  for (size_t i = 0; i < times.size(); ++i) {
    while (now + kPlayStep < times[i]) {
      now += kPlayStep;
      show->drawFrame(now);
    }
    now = times[i];
    show->drawFrame(now);
    const Frame played = show->readFrame();
    const Difference d = compare(started[i], played);
    EXPECT_EQ(d.pixels, 0u) << "at " << times[i] << " s the started show differs from the straight play in "
                            << d.pixels << " pixels, by up to " << d.widest;
    // Section ends may fade to black; the middle of a section shows something.
    if (i + 1 == times.size()) {
      EXPECT_GT(litShare(played), 0.01) << "the straight play draws almost nothing at " << times[i] << " s";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, StartAnywhere, ::testing::ValuesIn(kSections),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
