// krvtool render over a range of time: the fixture scene's cube moving along
// x drawn at several times into numbered pictures, and the range's errors.

#include <gtest/gtest.h>

#include "tests/support/CannotRun.h"

#include <FreeImage.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kTool = KRVTOOL_PATH;
const std::string kScene = std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models/LWS/move_x_oldformat_6.lws";

// The exit status of krvtool with `args`, its standard error in `err`.
int runTool(const std::string& args, const fs::path& errFile, std::string& err) {
  const int status = std::system((kTool + " " + args + " >/dev/null 2>" + errFile.string()).c_str());
  std::ifstream in(errFile);
  std::stringstream text;
  text << in.rdbuf();
  err = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The mean column of a picture's lit pixels, or -1 when it cannot be read
// or shows nothing; `width` and `height` get its size.
double litColumn(const fs::path& path, unsigned& width, unsigned& height) {
  FIBITMAP* dib = FreeImage_Load(FIF_PNG, path.c_str(), 0);
  if (!dib) return -1.0;
  FIBITMAP* rgb = FreeImage_ConvertTo24Bits(dib);
  width = FreeImage_GetWidth(rgb);
  height = FreeImage_GetHeight(rgb);
  double sum = 0.0;
  size_t lit = 0;
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* line = FreeImage_GetScanLine(rgb, int(y));
    for (unsigned x = 0; x < width; ++x)
      if (line[3 * x] || line[3 * x + 1] || line[3 * x + 2]) {
        sum += x;
        ++lit;
      }
  }
  FreeImage_Unload(rgb);
  FreeImage_Unload(dib);
  return lit > 1000 ? sum / double(lit) : -1.0;
}

class KrvtoolRange : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/krvtool_rangeXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(KrvtoolRange, WritesOneNumberedPictureAFrameWithTheCubeMoving) {
  if (!fs::exists(kScene)) KRV_SKIP_WITHOUT_FIXTURES(kScene);
  std::string err;
  // 0, 0.2, 0.4 and 0.6 s: the cube goes one way along x all that time.
  ASSERT_EQ(runTool("render " + kScene + " --time 0..0.6 --fps 5 -o " + (dir / "frames").string(), dir / "err", err), 0)
      << err;
  std::vector<double> columns;
  for (int k = 0; k < 4; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", k);
    unsigned w = 0, h = 0;
    columns.push_back(litColumn(dir / "frames" / name, w, h));
    EXPECT_EQ(w, 800u) << name;
    EXPECT_EQ(h, 600u) << name;
    EXPECT_GE(columns.back(), 0.0) << name << " shows the cube";
  }
  EXPECT_FALSE(fs::exists(dir / "frames" / "frame_000004.png")) << "0.6 s is the last frame";
  const double direction = columns[3] - columns[0];
  EXPECT_GT(std::abs(direction), 20.0) << "the cube moves across the frames";
  for (size_t k = 1; k < columns.size(); ++k)
    EXPECT_GT((columns[k] - columns[k - 1]) * direction, 0.0) << "frame " << k << " is out of order";

  // The last frame is the frame a single render at 0.6 s draws.
  ASSERT_EQ(runTool("render " + kScene + " --time 0.6 -o " + (dir / "single.png").string(), dir / "err", err), 0) << err;
  unsigned w = 0, h = 0;
  EXPECT_DOUBLE_EQ(litColumn(dir / "single.png", w, h), columns[3]);
}

TEST_F(KrvtoolRange, RefusesRangesItCannotDraw) {
  struct Case {
    const char* args;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {"--time 0..1 -o out", 2, "a range needs --fps"},
      {"--time 1 --fps 5 -o out.png", 2, "--fps goes with a range"},
      {"--time 2..1 --fps 5 -o out", 2, "A not after B"},
      {"--time 0.. --fps 5 -o out", 2, "--time takes seconds or A..B"},
      {"--time 0..1 --fps 0 -o out", 2, "--fps takes frames per second"},
      {"--time 0..1 --fps many -o out", 2, "--fps takes frames per second"},
      {"--time 0..1e30 --fps 1000 -o out", 2, "frames asked for"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(runTool(std::string("render scene.krv ") + c.args, dir / "err", err), c.status) << c.args << "\n" << err;
    EXPECT_NE(err.find(c.text), std::string::npos) << c.args << "\n" << err;
  }
}

}  // namespace
