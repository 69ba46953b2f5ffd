// krvtool as its users run it: convert, info and render on the fixture
// scene and object, their help, and the exit status and message of each
// kind of failure.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <FreeImage.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/CannotRun.h"

namespace {

const std::string kTool = KRVTOOL_PATH;
const std::string kModels = std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models";
const std::string kScene = kModels + "/LWS/move_x_oldformat_6.lws";

struct ToolRun {
  int status = -1;     // exit status
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs krvtool with `args` (a shell word list).
ToolRun run(const std::string& args) {
  char errPath[] = "/tmp/krvtool_errXXXXXX";
  const int fd = mkstemp(errPath);
  close(fd);
  ToolRun r;
  const std::string command = kTool + " " + args + " 2>" + errPath;
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), got);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  FILE* err = std::fopen(errPath, "r");
  while ((got = fread(buffer.data(), 1, buffer.size(), err)) > 0) r.err.append(buffer.data(), got);
  std::fclose(err);
  std::remove(errPath);
  return r;
}

bool fixturesPresent() {
  FILE* f = std::fopen(kScene.c_str(), "r");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Pixels of a picture that are not black.
size_t litPixels(const std::string& path, unsigned& width, unsigned& height) {
  FIBITMAP* dib = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
  if (!dib) return 0;
  FIBITMAP* rgb = FreeImage_ConvertTo24Bits(dib);
  width = FreeImage_GetWidth(rgb);
  height = FreeImage_GetHeight(rgb);
  size_t lit = 0;
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* line = FreeImage_GetScanLine(rgb, int(y));
    for (unsigned x = 0; x < width; ++x)
      if (line[3 * x] || line[3 * x + 1] || line[3 * x + 2]) ++lit;
  }
  FreeImage_Unload(rgb);
  FreeImage_Unload(dib);
  return lit;
}

class KrvtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/krvtool_testXXXXXX";
    dir = mkdtemp(name);
  }
  void TearDown() override {
    for (const char* f : {"scene.krv", "scene.png", "direct.png", "object.png"}) std::remove((dir + "/" + f).c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
};

TEST_F(KrvtoolTest, ConvertInfoAndRenderTheFixtureScene) {
  if (!fixturesPresent()) KRV_SKIP_WITHOUT_FIXTURES(kModels);
  const ToolRun convert = run("convert " + kScene + " " + dir + "/scene.krv");
  ASSERT_EQ(convert.status, 0) << convert.err;
  // The conversion log, printed.
  EXPECT_NE(convert.out.find("Processing objects"), std::string::npos) << convert.out;
  EXPECT_NE(convert.out.find("**  OK.  **"), std::string::npos);

  const ToolRun info = run("info " + dir + "/scene.krv");
  ASSERT_EQ(info.status, 0) << info.err;
  for (const char* part : {"TransformNode", "ShapeNode primitive 0", "CameraNode", "LightNode", "envelopes, keys 3 1 1",
                           "cameras: 1", "lights: 1", "materials: 2", "textures: 0",
                           "MeshPrimitive, 1 pieces, 12 triangles, 8 vertices"})
    EXPECT_NE(info.out.find(part), std::string::npos) << part << "\n" << info.out;
  // The same tree from the scene itself and from its object.
  const ToolRun lws = run("info " + kScene);
  ASSERT_EQ(lws.status, 0) << lws.err;
  EXPECT_NE(lws.out.find("12 triangles, 8 vertices"), std::string::npos) << lws.out;
  const ToolRun lwo = run("info " + kModels + "/LWS/simple_cube.lwo");
  ASSERT_EQ(lwo.status, 0) << lwo.err;
  EXPECT_NE(lwo.out.find("12 triangles, 8 vertices"), std::string::npos) << lwo.out;
  EXPECT_NE(lwo.out.find("cameras: 1"), std::string::npos) << "an object gets a camera";

  // A frame of the stored scene and one of the scene converted directly.
  const ToolRun stored = run("render " + dir + "/scene.krv --time 0.5 -o " + dir + "/scene.png");
  ASSERT_EQ(stored.status, 0) << stored.err;
  const ToolRun direct = run("render " + kScene + " --time 0.5 --camera 0 -o " + dir + "/direct.png");
  ASSERT_EQ(direct.status, 0) << direct.err;
  unsigned w = 0, h = 0;
  const size_t litStored = litPixels(dir + "/scene.png", w, h);
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 600u);
  const size_t litDirect = litPixels(dir + "/direct.png", w, h);
  EXPECT_GT(litStored, 1000u) << "the cube is in view";
  EXPECT_NEAR(double(litStored), double(litDirect), 200.0);
  // An object alone is framed by its own camera.
  const ToolRun object = run("render " + kModels + "/LWS/simple_cube.lwo --time 0 -o " + dir + "/object.png");
  ASSERT_EQ(object.status, 0) << object.err;
  EXPECT_GT(litPixels(dir + "/object.png", w, h), 10000u);
}

TEST_F(KrvtoolTest, HelpAndFailures) {
  struct Case {
    std::string args;
    int status;
    const char* text;  // expected in standard error (or output for help)
  };
  const Case cases[] = {
      {"--help", 0, "usage: krvtool COMMAND"},
      {"convert --help", 0, "usage: krvtool convert"},
      {"info --help", 0, "usage: krvtool info"},
      {"render --help", 0, "usage: krvtool render"},
      {"", 2, "usage: krvtool COMMAND"},
      {"frobnicate", 2, "unknown command 'frobnicate'"},
      {"convert only-one.lws", 2, "needs the scene to read"},
      {"convert a.lwo b.krv", 2, "is not a LightWave scene"},
      {"convert a.lws b.krv --search", 2, "--search needs a folder"},
      {"info", 2, "needs one file"},
      {"info a.txt", 1, "unknown file kind"},
      {"info " + dir + "/absent.krv", 1, "cannot be opened"},
      {"info " + dir + "/absent.lws", 1, "Impossible to open file"},
      {"render x.krv -o y.png", 2, "needs one file, --time and -o"},
      {"render x.krv --time soon -o y.png", 2, "--time takes seconds"},
      {"render x.krv --time 0 --camera -1 -o y.png", 2, "--camera takes a camera number"},
      {"render " + kScene + " --time 0 --camera 3 -o " + dir + "/scene.png", 1, "there is no camera 3"},
      {"convert " + kScene + " /nonexistent-folder/out.krv", 1, "not written"},
      {"info " + kModels + "/LWO/LWOB/ConcavePolygon.lwo", 1, "holds no mesh"},
  };
  for (const Case& c : cases) {
    if (!fixturesPresent() && c.args.find(kModels) != std::string::npos) continue;
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    const std::string& where = c.status == 0 ? r.out : r.err;
    EXPECT_NE(where.find(c.text), std::string::npos) << c.args << "\nstdout: " << r.out << "\nstderr: " << r.err;
  }
}

}  // namespace
