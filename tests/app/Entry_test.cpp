// The show program's entry, run for real under a private X server with an
// 800x600 screen, answered message boxes and the dummy audio driver.

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "app/Music.h"
#include "core/Log.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "render/GL.h"
#include "render/GLBinding.h"
#include "tests/support/CannotRun.h"
#include "tests/support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh empty folder (no Windrose.ini, no demo/) with
// message boxes answered by the test.
class EntryTest : public ::testing::Test {
 protected:
  // The X server the test runs on (each test program process may start more
  // than one; DISPLAY is pointed at the test's own).
  virtual XvfbServer& server() {
    static XvfbServer server(800, 600);
    return server;
  }

  void SetUp() override {
    if (!server().running()) KRV_CANNOT_RUN(server().error());
    ::setenv("DISPLAY", server().display().c_str(), 1);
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

// The error box of a failed start, or null when there was none.
const platform::MessageBoxRequest* errorBox(const std::vector<platform::MessageBoxRequest>& boxes) {
  for (const platform::MessageBoxRequest& box : boxes) {
    if (box.caption == "Windrose") return &box;
  }
  return nullptr;
}

TEST_F(EntryTest, DisclaimerThatCannotBeShownAnswersCancelAndSaysWhy) {
  disclaimerAnswer_ = platform::kBoxNotShown;
  ::testing::internal::CaptureStderr();
  const int result = krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, krv::kEntryCancelled);
  EXPECT_TRUE(requested_.empty());
  EXPECT_NE(said.find("DISCLAIMER"), std::string::npos) << said;
  EXPECT_NE(said.find("We have to warn you"), std::string::npos) << said;
  EXPECT_NE(said.find("could not be shown"), std::string::npos) << said;
}

// Each failure before the show ends with its message and -1, says why on
// standard error, and leaves nothing behind for the next start.
TEST_F(EntryTest, FailedStartsEndWithTheirMessage) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> restore;
    const char* boxStart;   // the box's text begins so
    const char* reason;     // standard error says this
    bool boxOwned;
  };
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display ? display : "";
  // A driver whose extension string lacks GL_ARB_multitexture.
  static std::string extensions;
  static const GLubyte* (*realGetString)(GLenum) = nullptr;
  struct NoMultitexture : GLSymbolSource {
    void* loadLibrary(const char* name) override { return systemGLSymbolSource().loadLibrary(name); }
    void* findSymbol(void* library, const char* name) override {
      void* found = systemGLSymbolSource().findSymbol(library, name);
      if (!found || std::string_view(name) != "glGetString") return found;
      realGetString = reinterpret_cast<const GLubyte* (*)(GLenum)>(found);
      return reinterpret_cast<void*>(+[](GLenum which) -> const GLubyte* {
        const GLubyte* real = realGetString(which);
        if (which != GL_EXTENSIONS || !real) return real;
        extensions = reinterpret_cast<const char*>(real);
        for (size_t at; (at = extensions.find("GL_ARB_multitexture")) != std::string::npos;)
          extensions.erase(at, std::strlen("GL_ARB_multitexture"));
        return reinterpret_cast<const GLubyte*>(extensions.c_str());
      });
    }
  };
  static NoMultitexture noMultitexture;
  const Case cases[] = {
      {"no display", [] { ::unsetenv("DISPLAY"); },
       [&] { ::setenv("DISPLAY", savedDisplay.c_str(), 1); }, "Unable to create a window or change display settings.",
       "no window can be opened", false},
      {"8-bit desktop", [] { overrideDesktopColorBits(8); }, [] { overrideDesktopColorBits(0); },
       "Your system must be able to support OpenGL at 800x600x32", "error 1", true},
      {"no multitexture",
       [] {
         resetGLBinding();
         setGLSymbolSource(&noMultitexture);
       },
       [] {
         setGLSymbolSource(nullptr);
         resetGLBinding();
       },
       "Your system must support the following OpenGL extensions", "GL_ARB_multitexture", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    showTimes_.clear();
    c.arrange();
    ::testing::internal::CaptureStderr();
    const int result = krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN));
    const std::string said = ::testing::internal::GetCapturedStderr();
    c.restore();
    EXPECT_EQ(result, krv::kEntryFailed);
    EXPECT_TRUE(showTimes_.empty());
    EXPECT_EQ(krv::showWindow(), nullptr);
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    const platform::MessageBoxRequest* box = errorBox(boxes_);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text.rfind(c.boxStart, 0), 0u) << box->text;
    EXPECT_EQ(box->flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(box->hasOwner, c.boxOwned);
  }
  // And the next start, with everything back, plays the show.
  boxes_.clear();
  EXPECT_EQ(krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN)), krv::kEntryFinished);
  EXPECT_EQ(errorBox(boxes_), nullptr);
}

// A screen that cannot switch to 800x600: the show opens full screen at the
// desktop's 1024x768 and its 800x600 frame is scaled to fill it.
class ScaledEntryTest : public EntryTest {
 protected:
  XvfbServer& server() override {
    static XvfbServer server(1024, 768);
    return server;
  }
};

// An 800x600 picture of four coloured quarters: red, green on top; blue,
// white below.
void writeQuarters(const char* path) {
  FIBITMAP* picture = FreeImage_Allocate(800, 600, 24);
  ASSERT_NE(picture, nullptr);
  for (int y = 0; y < 600; ++y) {
    BYTE* row = FreeImage_GetScanLine(picture, 599 - y);  // FreeImage rows go bottom first
    for (int x = 0; x < 800; ++x) {
      const bool right = x >= 400, bottom = y >= 300;
      const int r = (!bottom && !right) || (bottom && right) ? 255 : 0;
      const int g = (!bottom && right) || (bottom && right) ? 255 : 0;
      const int b = bottom ? 255 : 0;
      row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(r);
      row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(g);
      row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(b);
    }
  }
  ASSERT_TRUE(FreeImage_Save(FIF_JPEG, picture, path, JPEG_QUALITYSUPERB));
  FreeImage_Unload(picture);
}

TEST_F(ScaledEntryTest, LoadingPictureIsScaledToTheDesktopMode) {
  fs::create_directories("demo");
  writeQuarters("demo/loading.jpg");
  std::vector<uint8_t> screen;
  int width = 0, height = 0;
  bool scaled = false, read = false, cursor = true;
  krv::EntryHooks hooks = escapeAfter(3, platform::WM_KEYDOWN);
  hooks.loadingScreenShown = [&] {
    cursor = platform::cursorShown();
    scaled = krv::showWindow()->presentsScaled();
    read = krv::showWindow()->readScreen(screen, width, height);
  };
  EXPECT_EQ(krv::windroseMain(hooks), krv::kEntryFinished);
  EXPECT_EQ(showTimes_.size(), 3u);
  EXPECT_FALSE(cursor);  // full screen hides it
  ASSERT_TRUE(scaled);
  ASSERT_TRUE(read);
  ASSERT_EQ(width, 1024);
  ASSERT_EQ(height, 768);
  // Rows come bottom first; each quarter's centre, and points just inside
  // the screen's corners (no bars: 800x600 and 1024x768 share their aspect).
  auto pixel = [&](int x, int yFromTop) {
    const uint8_t* p = &screen[(static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(got[i] - want[i]) > 48) return false;
    }
    return true;
  };
  const std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  struct Probe {
    int x, y;
    std::array<int, 3> colour;
  };
  const Probe probes[] = {{256, 192, red},  {768, 192, green}, {256, 576, blue}, {768, 576, white},
                          {4, 4, red},      {1019, 4, green},  {4, 763, blue},   {1019, 763, white}};
  for (const Probe& probe : probes) {
    const auto got = pixel(probe.x, probe.y);
    EXPECT_TRUE(near(got, probe.colour)) << "at (" << probe.x << ", " << probe.y << "): " << got[0] << " " << got[1]
                                         << " " << got[2];
  }
}

// A window on the desktop changes no display mode; the show's 800x600 frame
// is drawn directly into an 800x600 window and scaled, aspect kept, into any
// other. Escape and closing the window end the show as full screen does.
TEST_F(EntryTest, WindowedShowDrawsItsFrameIntoTheWindow) {
  fs::create_directories("demo");
  writeQuarters("demo/loading.jpg");
  struct Rect {
    int x, y, width, height;  // pixels, from the top left
  };
  struct Case {
    const char* name;
    int width, height;  // pixels
    bool scaled;
    Rect frame;  // where the show's frame lands in the window
    uint32_t ending;
  };
  const Case cases[] = {
      {"800x600 drawn directly", 800, 600, false, {0, 0, 800, 600}, platform::WM_KEYDOWN},
      {"640x480 scaled", 640, 480, true, {0, 0, 640, 480}, platform::WM_KEYUP},
      {"800x400 scaled between bars", 800, 400, true, {133, 0, 534, 400}, platform::WM_CLOSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showTimes_.clear();
    std::vector<uint8_t> screen;
    int width = 0, height = 0, windowWidth = 0, windowHeight = 0;
    bool scaled = !c.scaled, fullScreen = true, read = false, cursor = false;
    krv::EntryHooks hooks = escapeAfter(2, c.ending);
    hooks.loadingScreenShown = [&] {
      platform::Window* window = krv::showWindow();
      windowWidth = window->width();
      windowHeight = window->height();
      fullScreen = window->isFullScreen();
      cursor = platform::cursorShown();
      scaled = window->presentsScaled();
      read = window->readScreen(screen, width, height);
    };
    krv::EntryOptions options;
    options.windowed = true;
    options.windowWidth = c.width;
    options.windowHeight = c.height;
    EXPECT_EQ(krv::windroseMain(hooks, options), krv::kEntryFinished);
    EXPECT_EQ(showTimes_.size(), 2u);
    EXPECT_EQ(krv::showWindow(), nullptr);
    EXPECT_TRUE(requested_.empty());
    EXPECT_EQ(windowWidth, c.width);
    EXPECT_EQ(windowHeight, c.height);
    EXPECT_FALSE(fullScreen);
    EXPECT_TRUE(cursor);
    EXPECT_EQ(scaled, c.scaled);
    ASSERT_TRUE(read);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    auto pixel = [&](int x, int yFromTop) {
      const uint8_t* p = &screen[(static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4];
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
      for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - want[i]) > 48) return false;
      }
      return true;
    };
    const std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
        black{0, 0, 0};
    const Rect& f = c.frame;
    struct Probe {
      int x, y;
      std::array<int, 3> colour;
    };
    std::vector<Probe> probes = {
        {f.x + f.width / 4, f.y + f.height / 4, red},     {f.x + f.width * 3 / 4, f.y + f.height / 4, green},
        {f.x + f.width / 4, f.y + f.height * 3 / 4, blue}, {f.x + f.width * 3 / 4, f.y + f.height * 3 / 4, white},
        {f.x + 4, f.y + 4, red},                          {f.x + f.width - 5, f.y + f.height - 5, white},
    };
    // The bars beside a frame narrower than the window stay black.
    if (f.x > 8) {
      probes.push_back({f.x - 5, height / 2, black});
      probes.push_back({f.x + f.width + 4, height / 2, black});
      probes.push_back({2, 2, black});
      probes.push_back({width - 3, height - 3, black});
    }
    for (const Probe& probe : probes) {
      const auto got = pixel(probe.x, probe.y);
      EXPECT_TRUE(near(got, probe.colour))
          << "at (" << probe.x << ", " << probe.y << "): " << got[0] << " " << got[1] << " " << got[2];
    }
  }
}

// The whole of a file, or "" when it does not open.
std::string fileText(const char* path) {
  std::string text;
  if (FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

// An answer given in advance skips the box and picks the loading: Yes loads
// before the show, No in the background (the log says which was taken).
TEST_F(EntryTest, AnsweredDisclaimerShowsNoBox) {
  disclaimerAnswer_ = platform::IDCANCEL;  // a box shown would end the start
  struct Case {
    krv::DisclaimerAnswer answer;
    const char* logged;
  };
  const Case cases[] = {{krv::DisclaimerAnswer::kYes, "scenes load before the show"},
                        {krv::DisclaimerAnswer::kNo, "scenes load in the background"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    boxes_.clear();
    std::remove("show.log");
    krv::EntryOptions options;
    options.answer = c.answer;
    options.logFile = "show.log";
    EXPECT_EQ(krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN), options), krv::kEntryFinished);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(requested_.size(), 1u);
    requested_.clear();
    const std::string log = fileText("show.log");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

// The log file takes the engine's log lines after what it held, and goes
// when the program returns; one that cannot be opened stops everything.
TEST_F(EntryTest, LogFileTakesTheEngineLog) {
  {
    FILE* file = std::fopen("show.log", "w");
    ASSERT_NE(file, nullptr);
    std::fputs("an earlier run\n", file);
    std::fclose(file);
  }
  krv::EntryOptions options;
  options.windowed = true;
  options.logFile = "show.log";
  EXPECT_EQ(krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN), options), krv::kEntryFinished);
  const std::string log = fileText("show.log");
  EXPECT_EQ(log.rfind("an earlier run\n", 0), 0u) << log;
  EXPECT_NE(log.find("The show runs in a 800x600 window"), std::string::npos) << log;
  // No demo/ here: the loading picture's failure reaches the file too.
  EXPECT_NE(log.find("Error !! the picture demo\\loading.jpg cannot be read"), std::string::npos) << log;
  EXPECT_EQ(dynamic_cast<krv::FileLogger*>(krv::currentLogger()), nullptr);
  krv::log("after the program");
  EXPECT_EQ(fileText("show.log"), log);

  // "-" is standard error.
  options.logFile = "-";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN), options), krv::kEntryFinished);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("The show runs in a 800x600 window"), std::string::npos) << printed;
  EXPECT_FALSE(fs::exists("-"));
  EXPECT_EQ(dynamic_cast<krv::PrintLogger*>(krv::currentLogger()), nullptr);

  options.logFile = "no such folder/show.log";
  boxes_.clear();
  showTimes_.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(krv::windroseMain(escapeAfter(1, platform::WM_KEYDOWN), options), krv::kEntryLogFailed);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot open the log file no such folder/show.log"), std::string::npos) << said;
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(showTimes_.empty());
  EXPECT_EQ(dynamic_cast<krv::FileLogger*>(krv::currentLogger()), nullptr);
}

TEST(ShowClock, ElapsedMillisecondsAcrossTheWrap) {
  EXPECT_EQ(krv::elapsedMilliseconds(100, 350), 250u);
  EXPECT_EQ(krv::elapsedMilliseconds(4294967000u, 4294967295u), 295u);
  // After the wrap the show clock counts one short, as it always has.
  EXPECT_EQ(krv::elapsedMilliseconds(4294967000u, 5u), 300u);
}

}  // namespace
