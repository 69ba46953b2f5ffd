// The show program's entry, run for real under a private X server with an
// 800x600 screen, answered message boxes and the dummy audio driver.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "app/Music.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "tests/support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh empty folder (no Windrose.ini, no demo/) with
// message boxes answered by the test.
class EntryTest : public ::testing::Test {
 protected:
  static XvfbServer& display() {
    static XvfbServer server(800, 600);
    return server;
  }

  void SetUp() override {
    if (!display().running()) GTEST_SKIP() << display().error();
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("entry_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    fs::current_path(folder_);
    platform::setMessageBoxAnswerer([this](const platform::MessageBoxRequest& request) {
      boxes_.push_back(request);
      return request.caption == "DISCLAIMER" ? disclaimerAnswer_ : platform::IDOK;
    });
    // The loading music's fade runs on a clock that races through its second.
    krv::setMusicTimer([]() -> uint32_t {
      static uint32_t fake = 0;
      return fake += 50;
    });
  }

  void TearDown() override {
    platform::setMessageBoxAnswerer({});
    krv::setMusicTimer(nullptr);
    platform::setMillisecondsOffset(0);
    if (!previous_.empty()) fs::current_path(previous_);
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Ends the show with Escape sent as `message` after `frames` frames.
  krv::EntryHooks escapeAfter(int frames, uint32_t message) {
    krv::EntryHooks hooks;
    hooks.displayModeRequested = [this](const platform::DisplayMode& mode) { requested_.push_back(mode); };
    hooks.framePresented = [this, frames, message](uint64_t frame, float showTime) {
      showTimes_.push_back(showTime);
      if (frame + 1 == static_cast<uint64_t>(frames))
        platform::postMessage(krv::showWindow(), message, platform::VK_ESCAPE);
    };
    return hooks;
  }

  fs::path previous_;
  fs::path folder_;
  int disclaimerAnswer_ = platform::IDYES;
  std::vector<platform::MessageBoxRequest> boxes_;
  std::vector<platform::DisplayMode> requested_;
  std::vector<float> showTimes_;
};

TEST_F(EntryTest, CancelOnTheDisclaimerEndsBeforeAnyWindow) {
  disclaimerAnswer_ = platform::IDCANCEL;
  krv::EntryHooks hooks = escapeAfter(1, platform::WM_KEYDOWN);
  EXPECT_EQ(krv::windroseMain(hooks), krv::kEntryCancelled);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "DISCLAIMER");
  EXPECT_EQ(boxes_[0].flags, platform::MB_YESNOCANCEL | platform::MB_DEFBUTTON3);
  EXPECT_FALSE(boxes_[0].hasOwner);
  EXPECT_TRUE(requested_.empty());
  EXPECT_TRUE(showTimes_.empty());
}

TEST_F(EntryTest, EscapeDownOrUpEndsTheShowWithOne) {
  for (uint32_t message : {platform::WM_KEYDOWN, platform::WM_KEYUP}) {
    showTimes_.clear();
    EXPECT_EQ(krv::windroseMain(escapeAfter(3, message)), krv::kEntryFinished);
    // The escape frame is the last one drawn.
    EXPECT_EQ(showTimes_.size(), 3u);
    EXPECT_EQ(krv::showWindow(), nullptr);
  }
}

TEST_F(EntryTest, MissingIniRequests800x600x32At60HzAndAFrequencyIsRead) {
  EXPECT_EQ(krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN)), krv::kEntryFinished);
  {
    FILE* ini = std::fopen("Windrose.ini", "w");
    ASSERT_NE(ini, nullptr);
    std::fputs("[windrose]\nfreq=75\n", ini);
    std::fclose(ini);
  }
  EXPECT_EQ(krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN)), krv::kEntryFinished);
  ASSERT_EQ(requested_.size(), 2u);
  EXPECT_EQ(requested_[0].width, 800);
  EXPECT_EQ(requested_[0].height, 600);
  EXPECT_EQ(requested_[0].bitsPerPixel, 32);
  EXPECT_EQ(requested_[0].refreshRate, 60);
  EXPECT_EQ(requested_[1].refreshRate, 75);
}

// The sound library the music talks to, with the module stop recorded
// together with whether the show still had its display mode then.
std::vector<bool> fullScreenAtModuleStop;
bool recordStop(SoundModuleHandle) {
  fullScreenAtModuleStop.push_back(krv::showWindow() && krv::showWindow()->isFullScreen());
  return true;
}

TEST_F(EntryTest, MusicStopsBeforeTheDisplayModeIsRestored) {
  krv::SoundCalls calls = krv::soundLibraryCalls();
  calls.stopSong = recordStop;
  krv::setSoundCalls(&calls);
  fullScreenAtModuleStop.clear();
  bool fullScreenWhenRestoring = false;
  krv::EntryHooks hooks = escapeAfter(2, platform::WM_KEYDOWN);
  hooks.restoringDisplay = [&] { fullScreenWhenRestoring = krv::showWindow()->isFullScreen(); };
  const int result = krv::windroseMain(hooks);
  krv::setSoundCalls(nullptr);
  EXPECT_EQ(result, krv::kEntryFinished);
  // Once after the fade, once at shutdown: both while still in the show's mode.
  ASSERT_EQ(fullScreenAtModuleStop.size(), 2u);
  EXPECT_TRUE(fullScreenAtModuleStop[0]);
  EXPECT_TRUE(fullScreenAtModuleStop[1]);
  EXPECT_TRUE(fullScreenWhenRestoring);
}

TEST_F(EntryTest, ShowTimeKeepsIncreasingAcrossATimerWrap) {
  // The counter wraps about 1.5 s from now: during the first frames.
  platform::setMillisecondsOffset(0u - platform::milliseconds() - 1500u);
  krv::EntryHooks hooks = escapeAfter(1000000, platform::WM_KEYDOWN);
  hooks.framePresented = [this](uint64_t, float showTime) {
    showTimes_.push_back(showTime);
    if (showTime > 2.0f && showTimes_.size() > 1) platform::postMessage(krv::showWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE);
  };
  EXPECT_EQ(krv::windroseMain(hooks), krv::kEntryFinished);
  ASSERT_GT(showTimes_.size(), 2u);
  for (size_t i = 1; i < showTimes_.size(); ++i) EXPECT_GE(showTimes_[i], showTimes_[i - 1]) << "frame " << i;
  EXPECT_GT(showTimes_.back(), 2.0f);
}

TEST(ShowClock, ElapsedMillisecondsAcrossTheWrap) {
  EXPECT_EQ(krv::elapsedMilliseconds(100, 350), 250u);
  EXPECT_EQ(krv::elapsedMilliseconds(4294967000u, 4294967295u), 295u);
  // After the wrap the show clock counts one short, as it always has.
  EXPECT_EQ(krv::elapsedMilliseconds(4294967000u, 5u), 300u);
}

}  // namespace
