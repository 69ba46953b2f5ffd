// The library's entry points, on SDL's dummy audio driver (or on a driver
// that does not exist, for the failures).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "sound/Sound.h"
#include "tests/sound/SoundTestFiles.h"

namespace krv::sound {
namespace {

using namespace std::chrono_literals;

// Shared by both stream callbacks and zeroed by SetUp; atomic because the test thread polls it
// while playback invokes countEnd.
std::atomic<int> endCalls{0};
bool countEnd(SoundStreamHandle, void*, int, int) {
  ++endCalls;
  return true;
}

// TearDown closes the library, puts the driver index back to 0 and restores the dummy driver, so a
// test that chose device 50 or a nonexistent SDL driver leaves nothing behind.
class SoundLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useDummyAudio();
    endCalls = 0;
  }
  void TearDown() override {
    FSOUND_Close();
    FSOUND_SetDriver(0);
    test::useDummyAudio();
  }

  // The steps short-circuit: the first to fail ends the chain, and FSOUND_GetError then tells
  // which failure it was.
  static bool init() {
    return FSOUND_SetOutput(2) && FSOUND_SetDriver(0) && FSOUND_Init(44100, 32, 0);
  }

  // The directory part written the show's way, with a backslash.
  std::string showName(const std::string& file) const { return dir.path().string() + "\\" + file; }

  test::ScratchDir dir;
};

TEST_F(SoundLibrary, ReportsAVersionOfAtLeast333) {
  EXPECT_GE(FSOUND_GetVersion(), 3.33f);
}

// Before FSOUND_Init the load and open calls report kNotInitialised; the rest only return their
// failure value, which for Stream_Play is channel -1.
TEST_F(SoundLibrary, EveryCallFailsBeforeInit) {
  test::writeFile(dir.file("song.xm"), test::makeTestXm());
  EXPECT_EQ(FMUSIC_LoadSong(dir.file("song.xm").c_str()), SoundModuleHandle{});
  EXPECT_EQ(FSOUND_GetError(), kNotInitialised);
  EXPECT_EQ(FSOUND_Stream_OpenFile(dir.file("x.mp3").c_str(), 43, 0), SoundStreamHandle{});
  EXPECT_EQ(FSOUND_GetError(), kNotInitialised);
  EXPECT_EQ(FSOUND_Stream_Play(-1, SoundStreamHandle{}), -1);
  EXPECT_FALSE(FMUSIC_StopSong(SoundModuleHandle{}));
  EXPECT_FALSE(FSOUND_SetPan(0, -1));
  EXPECT_FALSE(FSOUND_Stream_Close(SoundStreamHandle{}));
  FSOUND_Close();  // harmless when nothing was started
}

TEST_F(SoundLibrary, InitFailsWithoutAnAudioDriverAndCanBeClosed) {
  ::setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
  // The environment names an SDL driver that does not exist, so the Init step fails with
  // kOutputInitFailed.
  EXPECT_FALSE(init());
  EXPECT_EQ(FSOUND_GetError(), kOutputInitFailed);
  FSOUND_Close();
  FSOUND_Close();
  // The initialisation check comes before any file lookup, so this path need not exist and the
  // error is kNotInitialised, not kFileNotFound.
  EXPECT_EQ(FMUSIC_LoadSong("demo\\_WIND11.xm"), SoundModuleHandle{});
  EXPECT_EQ(FSOUND_GetError(), kNotInitialised);
  // A device that is not there fails the same way.
  test::useDummyAudio();
  // A device number is accepted while stopped; its absence shows only when Init tries to open it.
  EXPECT_TRUE(FSOUND_SetDriver(50));
  EXPECT_FALSE(FSOUND_Init(44100, 32, 0));
  EXPECT_EQ(FSOUND_GetError(), kOutputInitFailed);
  // And a later start with a working driver succeeds.
  EXPECT_TRUE(init());
}

// Once running, Init, SetOutput and SetDriver are refused with kAlreadyInitialised; after Close a
// zero rate or zero channel count gives kInvalidParameter, and those failures still leave a valid
// Init possible.
TEST_F(SoundLibrary, SetUpCallsAreRefusedOnceRunning) {
  ASSERT_TRUE(init());
  EXPECT_FALSE(FSOUND_Init(44100, 32, 0));
  EXPECT_EQ(FSOUND_GetError(), kAlreadyInitialised);
  EXPECT_FALSE(FSOUND_SetOutput(2));
  EXPECT_FALSE(FSOUND_SetDriver(0));
  EXPECT_EQ(FSOUND_GetError(), kAlreadyInitialised);
  FSOUND_Close();
  EXPECT_FALSE(FSOUND_Init(0, 32, 0));
  EXPECT_FALSE(FSOUND_Init(44100, 0, 0));
  EXPECT_EQ(FSOUND_GetError(), kInvalidParameter);
  EXPECT_TRUE(FSOUND_Init(44100, 32, 0));
}

// showName joins with a backslash, so both loaders must accept that separator on this platform.
TEST_F(SoundLibrary, OpensFilesNamedWithBackslashes) {
  ASSERT_TRUE(init());
  test::writeFile(dir.file("song.xm"), test::makeTestXm());
  test::writeFile(dir.file("tone.mp3"), test::makeTestMp3());
  const SoundModuleHandle module = FMUSIC_LoadSong(showName("song.xm").c_str());
  ASSERT_NE(module, SoundModuleHandle{});
  EXPECT_EQ(FMUSIC_GetType(module), kModuleTypeXm);
  const SoundStreamHandle stream = FSOUND_Stream_OpenFile(showName("tone.mp3").c_str(), 43, 0);
  EXPECT_NE(stream, SoundStreamHandle{});
}

// A missing file gives kFileNotFound from both loaders, while a null name is rejected as
// kInvalidParameter.
TEST_F(SoundLibrary, MissingFilesReportFileNotFound) {
  ASSERT_TRUE(init());
  EXPECT_EQ(FMUSIC_LoadSong(showName("missing.xm").c_str()), SoundModuleHandle{});
  EXPECT_EQ(FSOUND_GetError(), kFileNotFound);
  EXPECT_EQ(FSOUND_Stream_OpenFile(showName("missing.mp3").c_str(), 43, 0), SoundStreamHandle{});
  EXPECT_EQ(FSOUND_GetError(), kFileNotFound);
  EXPECT_EQ(FMUSIC_LoadSong(nullptr), SoundModuleHandle{});
  EXPECT_EQ(FSOUND_GetError(), kInvalidParameter);
}

TEST_F(SoundLibrary, ModuleSettingsTakeEffect) {
  ASSERT_TRUE(init());
  test::writeFile(dir.file("song.xm"), test::makeTestXm());
  const SoundModuleHandle module = FMUSIC_LoadSong(dir.file("song.xm").c_str());
  ASSERT_NE(module, SoundModuleHandle{});
  EXPECT_TRUE(FMUSIC_SetMasterVolume(module, 100));
  EXPECT_EQ(moduleMasterVolume(module), 100);
  EXPECT_TRUE(FMUSIC_SetPanSeperation(module, 0.85f));
  EXPECT_FLOAT_EQ(modulePanSeparation(module), 0.85f);
  // 300 lies outside the accepted volume range and fails with kInvalidParameter.
  EXPECT_FALSE(FMUSIC_SetMasterVolume(module, 300));
  EXPECT_EQ(FSOUND_GetError(), kInvalidParameter);
  EXPECT_TRUE(FMUSIC_PlaySong(module));
  EXPECT_TRUE(moduleIsPlaying(module));
  EXPECT_TRUE(FMUSIC_StopSong(module));
  EXPECT_FALSE(moduleIsPlaying(module));
  EXPECT_TRUE(FMUSIC_FreeSong(module));
  // After FreeSong the handle names no module, and moduleMasterVolume answers -1 for it.
  EXPECT_EQ(moduleMasterVolume(module), -1);
  // The zero handle: every call fails and does nothing.
  EXPECT_FALSE(FMUSIC_StopSong(SoundModuleHandle{}));
  EXPECT_FALSE(FMUSIC_SetMasterVolume(SoundModuleHandle{}, 10));
  EXPECT_EQ(FMUSIC_GetType(SoundModuleHandle{}), kModuleTypeNone);
}

// Handles from before Close must match nothing even after a restart: stopping the stale module
// must fail and leave `next` playing.
TEST_F(SoundLibrary, HandlesMadeStaleByCloseAreHarmless) {
  ASSERT_TRUE(init());
  test::writeFile(dir.file("song.xm"), test::makeTestXm());
  test::writeFile(dir.file("tone.mp3"), test::makeTestMp3());
  const SoundModuleHandle module = FMUSIC_LoadSong(dir.file("song.xm").c_str());
  const SoundStreamHandle stream = FSOUND_Stream_OpenFile(dir.file("tone.mp3").c_str(), 43, 0);
  ASSERT_NE(module, SoundModuleHandle{});
  ASSERT_NE(stream, SoundStreamHandle{});
  FMUSIC_PlaySong(module);
  FSOUND_Close();
  // What the show does after a failed stream start closed the library.
  EXPECT_FALSE(FMUSIC_StopSong(module));
  EXPECT_FALSE(FSOUND_Stream_Close(stream));
  // Even once the library runs again, with new things loaded.
  ASSERT_TRUE(init());
  const SoundModuleHandle next = FMUSIC_LoadSong(dir.file("song.xm").c_str());
  ASSERT_NE(next, SoundModuleHandle{});
  FMUSIC_PlaySong(next);
  EXPECT_FALSE(FMUSIC_StopSong(module));
  EXPECT_FALSE(FSOUND_Stream_Close(stream));
  EXPECT_TRUE(moduleIsPlaying(next));
}

// The tone lasts 0.2 s; the loop waits up to 5 s in 10 ms steps for the first call, then 300 ms
// more to catch a second.
TEST_F(SoundLibrary, EndCallbackFiresOnceWhenAShortStreamEnds) {
  ASSERT_TRUE(init());
  test::TestMp3 tone;
  tone.seconds = 0.2f;
  test::writeFile(dir.file("tone.mp3"), test::makeTestMp3(tone));
  const SoundStreamHandle stream = FSOUND_Stream_OpenFile(dir.file("tone.mp3").c_str(), 43, 0);
  ASSERT_NE(stream, SoundStreamHandle{});
  ASSERT_TRUE(FSOUND_Stream_SetEndCallback(stream, countEnd, 0));
  // Both callbacks feed the same counter, so expecting exactly one call also means the synch
  // callback must not fire on this tone.
  ASSERT_TRUE(FSOUND_Stream_SetSynchCallback(stream, countEnd, 0));
  const int channel = FSOUND_Stream_Play(-1, stream);
  ASSERT_NE(channel, -1);
  EXPECT_TRUE(FSOUND_SetPan(channel, -1));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (endCalls == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(endCalls, 1);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(endCalls, 1);
  EXPECT_FALSE(streamIsPlaying(stream));
  EXPECT_TRUE(FSOUND_Stream_Close(stream));
}

// The 50 ms wait is shorter than the default 0.25 s tone, so each of the three Close calls comes
// while the stream still plays, and closing must not count as the stream ending.
TEST_F(SoundLibrary, CloseWhileStreamsAndModulesPlayStopsCleanly) {
  test::writeFile(dir.file("song.xm"), test::makeTestXm());
  test::writeFile(dir.file("tone.mp3"), test::makeTestMp3());
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(init());
    // A failed load would hand PlaySong the zero handle, which fails without effect.
    FMUSIC_PlaySong(FMUSIC_LoadSong(dir.file("song.xm").c_str()));
    const SoundStreamHandle stream = FSOUND_Stream_OpenFile(dir.file("tone.mp3").c_str(), 43, 0);
    FSOUND_Stream_SetEndCallback(stream, countEnd, 0);
    FSOUND_Stream_Play(-1, stream);
    std::this_thread::sleep_for(50ms);
    FSOUND_Close();
  }
  EXPECT_EQ(endCalls, 0);
}

}  // namespace
}  // namespace krv::sound
