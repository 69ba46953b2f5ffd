// The show's music: the calls it makes into the sound library and what it
// prints, first against a stand-in library that records every call, then
// against the real one on SDL's dummy audio driver.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/Music.h"
#include "sound/Sound.h"
#include "tests/sound/SoundTestFiles.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// The stand-in library: what it answers, and every call it was given.
struct FakeSound {
  // The defaults answer like a working library: a version initSound accepts, an init that
  // succeeds, no error, module handle 5 of type XM, and stream handle 9 playing on channel 3. Each
  // test overrides only the fields its case needs.
  float version = 3.33f;
  bool initSucceeds = true;
  int error = sound::kNoError;
  SoundModuleHandle loaded{5};
  int type = sound::kModuleTypeXm;
  SoundStreamHandle opened{9};
  int channel = 3;
  // Holds one entry per call, the call's name followed by each argument as str formats it, for
  // example "init 44100 32 0", so a test can compare the whole call sequence as strings.
  std::vector<std::string> log;
  // Keeps the callback the code under test installed, so a test can check that it is
  // musicStreamCallback.
  SoundStreamCallback endCallback = nullptr;
  SoundStreamCallback synchCallback = nullptr;
};
// The lambdas of kFakeCalls capture nothing, so they reach the fake's answers and log through this
// global; MusicCalls::SetUp resets it to the defaults before each test.
FakeSound fake;

// The overloads choose each argument's text by its type. Floats go through std::to_string with six
// decimals, so 0.85f prints as "0.850000". Handles print as "m" or "s" plus their number, so an
// empty module handle prints as "m0". A null name prints as "(null)". A callback prints only as
// "callback", because its address varies.
std::string str(int v) { return std::to_string(v); }
std::string str(unsigned v) { return std::to_string(v); }
std::string str(float v) { return std::to_string(v); }
std::string str(SoundModuleHandle h) { return "m" + std::to_string(unsigned(h)); }
std::string str(SoundStreamHandle h) { return "s" + std::to_string(unsigned(h)); }
std::string str(const char* s) { return s == nullptr ? "(null)" : s; }
std::string str(SoundStreamCallback) { return "callback"; }

// The fold expression appends a space and str(arg) for each argument, left to right. A call with
// no arguments records its bare name.
template <typename... Args>
void record(const char* name, Args... args) {
  std::string entry = name;
  ((entry += " " + str(args)), ...);
  fake.log.push_back(entry);
}

// The entries are positional, so their order must follow the order of SoundCalls' members. Each
// entry records its call first, then answers from fake.
const SoundCalls kFakeCalls = {
    [] {
      record("getVersion");
      return fake.version;
    },
    [](int type) {
      record("setOutput", type);
      return true;
    },
    [](int driver) {
      record("setDriver", driver);
      return true;
    },
    [](int rate, int channels, unsigned flags) {
      record("init", rate, channels, flags);
      return fake.initSucceeds;
    },
    [] {
      record("getError");
      return fake.error;
    },
    [] { record("close"); },
    [](const char* name) {
      record("loadSong", name);
      return fake.loaded;
    },
    [](SoundModuleHandle m) {
      record("freeSong", m);
      return true;
    },
    [](SoundModuleHandle m) {
      record("getType", m);
      return fake.type;
    },
    [](SoundModuleHandle m, int volume) {
      record("setMasterVolume", m, volume);
      return true;
    },
    [](SoundModuleHandle m, float separation) {
      record("setPanSeparation", m, separation);
      return true;
    },
    [](SoundModuleHandle m) {
      record("playSong", m);
      return true;
    },
    [](SoundModuleHandle m) {
      record("stopSong", m);
      return true;
    },
    [](const char* name, unsigned mode, int reserved) {
      record("openStream", name, mode, reserved);
      return fake.opened;
    },
    [](SoundStreamHandle s, SoundStreamCallback callback, int userData) {
      record("setEndCallback", s, callback, userData);
      fake.endCallback = callback;
      return true;
    },
    [](SoundStreamHandle s, SoundStreamCallback callback, int userData) {
      record("setSynchCallback", s, callback, userData);
      fake.synchCallback = callback;
      return true;
    },
    [](int channel, SoundStreamHandle s) {
      record("playStream", channel, s);
      return fake.channel;
    },
    [](int channel, int pan) {
      record("setPan", channel, pan);
      return true;
    },
    [](SoundStreamHandle s) {
      record("closeStream", s);
      return true;
    },
    [](SoundStreamHandle s, int milliseconds) {
      record("setStreamTime", s, milliseconds);
      return true;
    },
    [](SoundModuleHandle m, int milliseconds) {
      record("setModuleTime", m, milliseconds);
      return true;
    },
};

// A millisecond counter that moves on by `fakeStep` each time it is read.
std::uint32_t fakeNow = 0;
// fakeTimer returns the current count and only then advances it, so the first read gives the start
// itself. Unsigned addition wraps past 0xffffffff to 0.
std::uint32_t fakeStep = 1;
std::uint32_t fakeTimer() {
  const std::uint32_t now = fakeNow;
  fakeNow += fakeStep;
  return now;
}

using Log = std::vector<std::string>;

// SetUp installs the fake library and timer, then calls closeSound to drop any module or stream an
// earlier test left. Clearing the log afterwards keeps that close's calls out of the test.
// TearDown undoes both installs.
class MusicCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeSound{};
    setSoundCalls(&kFakeCalls);
    setMusicTimer(fakeTimer);
    closeSound();  // a clean music state
    fake.log.clear();
  }
  void TearDown() override {
    closeSound();
    setSoundCalls(nullptr);
    setMusicTimer(nullptr);
  }
};

// Below 3.33, initSound prints the message and stops after getVersion. At 3.33 or above, it sets
// up output 2, driver 0, and 44100 Hz with 32 channels.
TEST_F(MusicCalls, InitSoundChecksTheVersionFirst) {
  const struct {
    float version;
    bool started;
    const char* printed;
  } cases[] = {
      {3.32f, false,
       "Error : You are using the wrong DLL version!  You should be using FMOD 3.33\n"},
      {3.33f, true, ""},
      {3.74f, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    fake.version = c.version;
    fake.log.clear();
    // Capture is restarted for each case, so each case compares only what it printed.
    testing::internal::CaptureStdout();
    EXPECT_EQ(initSound(), c.started);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    const Log started = {"getVersion", "setOutput 2", "setDriver 0", "init 44100 32 0"};
    EXPECT_EQ(fake.log, c.started ? started : Log{"getVersion"});
  }
}

// The error code from getError picks the printed text, and the library is closed as the last call.
TEST_F(MusicCalls, AFailedInitPrintsTheErrorAndClosesTheLibrary) {
  fake.initSucceeds = false;
  fake.error = sound::kOutputInitFailed;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(initSound());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error!\nError initializing output device.\n");
  EXPECT_EQ(fake.log.back(), "close");
}

// MOD and S3M get volume 255 and pan separation 0.85; XM and other types get only the volume; IT
// gets neither. Any tuning sits between getType and playSong.
TEST_F(MusicCalls, PlayModuleTunesByModuleType) {
  const struct {
    int type;
    Log tuning;
  } cases[] = {
      {sound::kModuleTypeMod, {"setMasterVolume m5 255", "setPanSeparation m5 0.850000"}},
      {sound::kModuleTypeS3m, {"setMasterVolume m5 255", "setPanSeparation m5 0.850000"}},
      {sound::kModuleTypeXm, {"setMasterVolume m5 255"}},
      {sound::kModuleTypeIt, {}},
      {sound::kModuleTypeOther, {"setMasterVolume m5 255"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Without this close, the module from the previous case would be freed first, and "freeSong
    // m5" would lead the log.
    closeSound();
    fake.type = c.type;
    fake.log.clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(playModule("demo\\_WIND11.xm"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Log expected = {"loadSong demo\\_WIND11.xm", "getType m5"};
    expected.insert(expected.end(), c.tuning.begin(), c.tuning.end());
    expected.push_back("playSong m5");
    EXPECT_EQ(fake.log, expected);
    EXPECT_EQ(musicModule(), SoundModuleHandle{5});
  }
}

// A null handle from loadSong ends playModule with no further call and no print, and musicModule
// stays empty.
TEST_F(MusicCalls, AMissingModuleIsSilent) {
  fake.loaded = SoundModuleHandle{};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(playModule("demo\\_WIND11.xm"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(fake.log, Log{"loadSong demo\\_WIND11.xm"});
  EXPECT_EQ(musicModule(), SoundModuleHandle{});
}

// The replaced module is freed before anything else happens, and stopModule then acts on the new
// handle.
TEST_F(MusicCalls, ANewModuleFreesTheOneItReplaces) {
  playModule("demo\\_WIND11.xm");
  fake.loaded = SoundModuleHandle{6};
  fake.log.clear();
  playModule("demo\\_WIND22.xm");
  EXPECT_EQ(fake.log.front(), "freeSong m5");
  EXPECT_EQ(musicModule(), SoundModuleHandle{6});
  stopModule();
  EXPECT_EQ(fake.log.back(), "stopSong m6");
}

// With the start at 5000 and a step of 7, read k returns 5000 + 7k, so the elapsed time is 7k ms.
TEST_F(MusicCalls, FadeLowersTheVolumeFrom128ToZeroOverOneSecond) {
  fakeNow = 5000;
  fakeStep = 7;
  playModule("demo\\_WIND11.xm");
  fake.log.clear();
  fadeOutModule();
  // Read k of the timer is k * 7 ms after the start; the loop stops at the
  // first read at or past one second.
  Log expected;
  // Elapsed 7 gives int(0.993 * 128) = 127. The last elapsed below 1000 is 994, which gives
  // int(0.768) = 0, hence the final entry checked next.
  for (int elapsed = 7; elapsed < 1000; elapsed += 7) {
    expected.push_back("setMasterVolume m5 " + std::to_string(int((1.0f - elapsed * 0.001f) * 128)));
  }
  EXPECT_EQ(fake.log, expected);
  EXPECT_EQ(fake.log.back(), "setMasterVolume m5 0");
  // With 144 reads of 7 ms each, the count moves by 1008. These are the start read, 142 reads
  // below a second, and the read at 1001 ms that ends the loop.
  EXPECT_EQ(fakeNow - 5000, 1001u + 7u);  // the start and 143 reads
}

TEST_F(MusicCalls, FadeRunsItsSecondAcrossAWrapOfTheTimer) {
  // From 0, the fade never wraps. From 0xffffff00, the count wraps 256 ms into the fade. From
  // 0xffffffff, it wraps on the first read after the start.
  const std::uint32_t starts[] = {0u, 0xffffff00u, 0xffffffffu};
  for (const std::uint32_t start : starts) {
    SCOPED_TRACE(start);
    fakeNow = start;
    fakeStep = 1;
    fake.log.clear();
    fadeOutModule();  // on no module: the calls are made all the same
    // A step of 1 gives about one volume call per millisecond below a second; the range leaves
    // room for the wrap's reckoning.
    ASSERT_GE(fake.log.size(), 990u);
    ASSERT_LE(fake.log.size(), 1000u);
    // Read 1 is 1 ms after the start, but the show's reckoning across a wrap
    // counts one millisecond less.
    EXPECT_TRUE(fake.log.front() == "setMasterVolume m0 127" ||
                (start == 0xffffffffu && fake.log.front() == "setMasterVolume m0 128"))
        << fake.log.front();
    EXPECT_EQ(fake.log.back(), "setMasterVolume m0 0");
  }
}

// The stream is opened with mode 43, and musicStreamCallback is installed for both the end and the
// synch points. The stream is played with channel -1, and then the channel the library returned
// (3) is panned with -1.
TEST_F(MusicCalls, StartStreamOpensInstallsThePrinterPlaysAndPans) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(startStream("demo\\Windrose.mp3"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const Log expected = {
      "openStream demo\\Windrose.mp3 43 0", "setEndCallback s9 callback 0",
      "setSynchCallback s9 callback 0",     "playStream -1 s9",
      "setPan 3 -1",
  };
  EXPECT_EQ(fake.log, expected);
  EXPECT_EQ(fake.endCallback, &musicStreamCallback);
  EXPECT_EQ(fake.synchCallback, &musicStreamCallback);
  EXPECT_EQ(musicStream(), SoundStreamHandle{9});
  EXPECT_EQ(musicStreamChannel(), 3);
  fake.log.clear();
  // Closing resets both the stream handle and the channel, so a later startStream begins empty.
  closeStream();
  EXPECT_EQ(fake.log, Log{"closeStream s9"});
  EXPECT_EQ(musicStream(), SoundStreamHandle{});
  EXPECT_EQ(musicStreamChannel(), -1);
}

// Codes with no text of their own, here 20, 255 and -3, print "Unknown error". In the last case
// the stream opens but playStream fails.
TEST_F(MusicCalls, AStreamThatFailsPrintsTheErrorAndClosesTheLibrary) {
  const struct {
    bool opens;
    int error;
    const char* printed;
  } cases[] = {
      {false, sound::kFileNotFound, "Error!\nFile not found\n"},
      {false, sound::kUnknownFileFormat, "Error!\nUnknown file format\n"},
      {false, 20, "Error!\nUnknown error\n"},
      {false, 255, "Error!\nUnknown error\n"},
      {false, -3, "Error!\nUnknown error\n"},
      {true, sound::kChannelAllocFailed, "Error!\nFailed to allocate a new channel\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    // The channel is -1 in every case, so the case whose stream opens fails at playStream.
    fake.opened = c.opens ? SoundStreamHandle{9} : SoundStreamHandle{};
    fake.channel = -1;
    fake.error = c.error;
    fake.log.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(startStream("demo\\Windrose.mp3"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(fake.log.back(), "close");
    // rfind with position 0 matches only a prefix, so this checks that no setPan call was made
    // once the stream failed.
    for (const std::string& call : fake.log) EXPECT_NE(call.rfind("setPan", 0), 0u) << call;
    EXPECT_EQ(musicStreamChannel(), -1);
  }
}

// A non-null buffer is printed as a quoted synch point name; a null buffer means the stream ended.
// The callback returns true in both cases.
TEST(MusicStreamCallback, PrintsASynchPointOrTheEnd) {
  char name[] = "intro";
  const struct {
    void* buffer;
    const char* printed;
  } cases[] = {
      {name, "\nSYNCHPOINT : \"intro\"\n"},
      {nullptr, "\nSTREAM ENDED!!\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(musicStreamCallback(SoundStreamHandle{1}, c.buffer, 5, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
}

// Against the real library.
class MusicWithLibrary : public ::testing::Test {
 protected:
  // The fixture writes a generated XM and a 0.3 s MP3 into a scratch folder, so the real library
  // plays small files rather than the show's content.
  void SetUp() override {
    test::useDummyAudio();
    closeSound();
    test::writeFile(dir.file("_WIND11.xm"), test::makeTestXm());
    test::TestMp3 tone;
    tone.seconds = 0.3f;
    test::writeFile(dir.file("Windrose.mp3"), test::makeTestMp3(tone));
  }
  void TearDown() override {
    closeSound();
    setMusicTimer(nullptr);
    test::useDummyAudio();
  }

  // A file of the scratch folder, named the show's way.
  std::string showName(const std::string& file) const { return dir.path().string() + "\\" + file; }

  test::ScratchDir dir;
};

TEST_F(MusicWithLibrary, PlaysTheShowsSequenceAndReportsTheStreamsEndOnce) {
  testing::internal::CaptureStdout();
  ASSERT_TRUE(initSound());
  ASSERT_TRUE(playModule(showName("_WIND11.xm").c_str()));
  EXPECT_TRUE(sound::moduleIsPlaying(musicModule()));
  EXPECT_EQ(sound::moduleMasterVolume(musicModule()), 255);
  // The fake timer is installed only after playModule, so the fade below takes about a thousand
  // reads and no wall time.
  fakeNow = 0;
  fakeStep = 1;
  setMusicTimer(fakeTimer);
  fadeOutModule();
  EXPECT_EQ(sound::moduleMasterVolume(musicModule()), 0);
  stopModule();
  EXPECT_FALSE(sound::moduleIsPlaying(musicModule()));
  ASSERT_TRUE(startStream(showName("Windrose.mp3").c_str()));
  EXPECT_NE(musicStreamChannel(), -1);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (sound::streamIsPlaying(musicStream()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  // The extra wait gives the end callback time to print before the capture is read; the expected
  // text shows it printed exactly once.
  std::this_thread::sleep_for(300ms);
  stopModule();
  closeSound();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nSTREAM ENDED!!\n");
}

TEST_F(MusicWithLibrary, AMissingModuleIsSilentAndTheFadeStillTakesOneSecond) {
  ASSERT_TRUE(initSound());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(playModule(showName("missing.xm").c_str()));
  // This fixture installs no timer, so the fade here runs on the default timer and takes real
  // time.
  const auto start = std::chrono::steady_clock::now();
  fadeOutModule();
  const auto took = std::chrono::steady_clock::now() - start;
  stopModule();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The timer counts whole milliseconds: the start may lie up to one
  // millisecond after the tick it reads.
  EXPECT_GE(took, 999ms);
  EXPECT_LT(took, 10s);
}

// Against the real library, a missing file gives the File-not-found text, and the channel stays
// -1.
TEST_F(MusicWithLibrary, AMissingStreamPrintsFileNotFound) {
  ASSERT_TRUE(initSound());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(startStream(showName("missing.mp3").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error!\nFile not found\n");
  EXPECT_EQ(musicStreamChannel(), -1);
}

TEST_F(MusicWithLibrary, WithoutAnAudioDeviceTheShowRunsSilently) {
  ::setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(initSound());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error!\nError initializing output device.\n");
  // The rest of the show's calls fail quietly, except the stream's report.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(playModule(showName("_WIND11.xm").c_str()));
  // A step of 100 ends the fade after about ten reads, without waiting a second.
  fakeStep = 100;
  setMusicTimer(fakeTimer);
  fadeOutModule();
  stopModule();
  EXPECT_FALSE(startStream(showName("Windrose.mp3").c_str()));
  closeStream();
  stopModule();
  closeSound();
  // Only startStream prints, because it reports the library's error that init was never called.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error!\nThis command failed because FSOUND_Init was not called\n");
}

}  // namespace
}  // namespace krv
