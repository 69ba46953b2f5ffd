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
#include <vector>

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

// Pixels of a picture that are not black, and their centre (x from the
// left, y from the bottom).
size_t litPixels(const std::string& path, unsigned& width, unsigned& height, double* centreX = nullptr,
                 double* centreY = nullptr) {
  FIBITMAP* dib = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
  if (!dib) return 0;
  FIBITMAP* rgb = FreeImage_ConvertTo24Bits(dib);
  width = FreeImage_GetWidth(rgb);
  height = FreeImage_GetHeight(rgb);
  size_t lit = 0;
  double sumX = 0, sumY = 0;
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* line = FreeImage_GetScanLine(rgb, int(y));
    for (unsigned x = 0; x < width; ++x)
      if (line[3 * x] || line[3 * x + 1] || line[3 * x + 2]) {
        ++lit;
        sumX += x;
        sumY += y;
      }
  }
  if (centreX) *centreX = lit ? sumX / double(lit) : -1.0;
  if (centreY) *centreY = lit ? sumY / double(lit) : -1.0;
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
  void TearDown() override { std::filesystem::remove_all(dir); }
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
  // An object of several layers lists them.
  const ToolRun layers = run("info " + kModels + "/LWO/LWO2/hierarchy.lwo");
  ASSERT_EQ(layers.status, 0) << layers.err;
  for (const char* part : {"layers: 4", "layer 3 'ChildOfRoot0': parent 4, pivot (0, 0, 0), 8 points, 6 polygons",
                           "layer 4 'RootOfHierarchy': parent none, pivot (0, 0, 0), 266 points, 288 polygons",
                           "layer 2 'GrandChildOfRoot0': parent 3, pivot (0.8, 0, 1.35), 8 points, 6 polygons"})
    EXPECT_NE(layers.out.find(part), std::string::npos) << part << "\n" << layers.out;

  // An object alone is framed by its own camera.
  const ToolRun object = run("render " + kModels + "/LWS/simple_cube.lwo --time 0 -o " + dir + "/object.png");
  ASSERT_EQ(object.status, 0) << object.err;
  EXPECT_GT(litPixels(dir + "/object.png", w, h), 10000u);
}

// A motion block of one key per channel.
std::string motion(const char* keyword, const std::vector<float>& values) {
  std::string text = std::string(keyword) + "\nNumChannels " + std::to_string(values.size()) + "\n";
  for (size_t c = 0; c < values.size(); ++c)
    text += "Channel " + std::to_string(c) + "\n{ Envelope\n  1\n  Key " + std::to_string(values[c]) +
            " 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
  return text;
}

const char* kSceneHeader = "LWSC\n3\nFirstFrame 0\nLastFrame 30\nFramesPerSecond 30\n";

// A scene of the fixture cube and two cameras: the first looks at it, the
// second away from it (heading 180 degrees).
std::string twoCameraScene() {
  return std::string(kSceneHeader) + "LoadObjectLayer 1 simple_cube.lwo\n" +
         motion("AddCamera\nCameraMotion", {0, 0, -5, 0, 0, 0}) +
         motion("AddCamera\nCameraMotion", {0, 0, -5, 3.1415927f, 0, 0});
}

void writeText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

TEST_F(KrvtoolTest, ACameraAboveAndBesideItsSubjectFramesIt) {
  if (!fixturesPresent()) KRV_SKIP_WITHOUT_FIXTURES(kModels);
  // Above and to one side of the cube, turned by heading 0.878 and pitch
  // 0.443 radians: it looks along (0.695, -0.429, 0.577), so the cube sits
  // 15.75 m along that line.
  writeText(dir + "/two.lws", std::string(kSceneHeader) + "LoadObjectLayer 1 simple_cube.lwo\n" +
                                  motion("ObjectMotion", {1.38f, 1.635f, -0.19f, 0, 0, 0, 1, 1, 1}) +
                                  motion("AddCamera\nCameraMotion", {-9.57f, 8.39f, -9.28f, 0.878f, 0.443f, 0}));
  const ToolRun r = run("render " + dir + "/two.lws --search " + kModels + "/LWS --time 0 -o " + dir + "/lws0.png");
  ASSERT_EQ(r.status, 0) << r.err;
  unsigned w = 0, h = 0;
  double x = 0, y = 0;
  EXPECT_GT(litPixels(dir + "/lws0.png", w, h, &x, &y), 200u) << "the cube is in view";
  EXPECT_NEAR(x, 400.0, 20.0) << "in the middle of the frame";
  EXPECT_NEAR(y, 300.0, 20.0);
}

TEST_F(KrvtoolTest, CamerasAreNumberedInSceneOrderForBothFileKinds) {
  if (!fixturesPresent()) KRV_SKIP_WITHOUT_FIXTURES(kModels);
  const std::string lws = dir + "/two.lws";
  writeText(lws, twoCameraScene());
  const std::string search = " --search " + kModels + "/LWS";
  ASSERT_EQ(run("convert " + lws + " " + dir + "/two.krv" + search).status, 0);
  for (const char* file : {"two.lws", "two.krv"}) {
    for (int camera = 0; camera < 2; ++camera) {
      const std::string out = dir + "/" + (std::string(file) == "two.lws" ? "lws" : "krv") + std::to_string(camera) + ".png";
      const ToolRun r =
          run("render " + dir + "/" + file + search + " --time 0 --camera " + std::to_string(camera) + " -o " + out);
      ASSERT_EQ(r.status, 0) << r.err;
      unsigned w = 0, h = 0;
      const size_t lit = litPixels(out, w, h);
      if (camera == 0) EXPECT_GT(lit, 1000u) << file << ": camera 0 is the first in the file, facing the cube";
      else EXPECT_EQ(lit, 0u) << file << ": camera 1 looks away";
    }
  }
}

// Writes a 16 x 16 picture with an alpha channel.
bool writeAlphaPicture(const std::string& path) {
  FIBITMAP* dib = FreeImage_Allocate(16, 16, 32);
  if (!dib) return false;
  for (unsigned y = 0; y < 16; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib, int(y));
    for (unsigned x = 0; x < 16; ++x) {
      line[4 * x + FI_RGBA_RED] = 200;
      line[4 * x + FI_RGBA_GREEN] = 100;
      line[4 * x + FI_RGBA_BLUE] = 50;
      line[4 * x + FI_RGBA_ALPHA] = BYTE(x * 16);
    }
  }
  const bool ok = FreeImage_Save(FIF_PNG, dib, path.c_str(), 0) != 0;
  FreeImage_Unload(dib);
  return ok;
}

TEST_F(KrvtoolTest, ConvertKeepsAlphaUnlessTold) {
  if (!fixturesPresent()) KRV_SKIP_WITHOUT_FIXTURES(kModels);
  // The fixture's textured box names "boxuv.png": ours, with alpha, is found first.
  ASSERT_TRUE(writeAlphaPicture(dir + "/boxuv.png"));
  const std::string lws = dir + "/boxuv.lws";
  writeText(lws, std::string(kSceneHeader) + "LoadObjectLayer 1 boxuv.lwo\n");
  const std::string search = " --search " + dir + " --search " + kModels + "/LWO/LWO2";
  // The texture with its alpha channel takes more memory as uploaded than
  // the 24-bit one.
  size_t uploaded[2] = {0, 0};
  const struct {
    const char* flag;
    const char* out;
  } cases[] = {{"", "alpha.krv"}, {" --no-alpha", "opaque.krv"}};
  for (size_t i = 0; i < 2; ++i) {
    const ToolRun convert = run("convert " + lws + " " + dir + "/" + cases[i].out + search + cases[i].flag);
    ASSERT_EQ(convert.status, 0) << convert.err;
    const ToolRun info = run("info " + dir + "/" + cases[i].out);
    ASSERT_EQ(info.status, 0) << info.err;
    const size_t at = info.out.find("texture memory: ");
    ASSERT_NE(at, std::string::npos) << info.out;
    const size_t comma = info.out.find(", ", at);
    uploaded[i] = std::stoul(info.out.substr(comma + 2));
  }
  EXPECT_GT(uploaded[0], uploaded[1]) << "the alpha channel is kept unless --no-alpha";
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

// The log's lines start with their line feed, so its last line is open when
// the tool fails: krvtool ends it before its own message, on the stream the
// log went to, whether the log goes to standard output (convert) or to
// standard error (info -v).
TEST_F(KrvtoolTest, ItsOwnMessageStartsALineOfItsOwn) {
  const std::string scene = dir + "/old.lws";
  writeText(scene, "LWSC\n2\n");

  const ToolRun convert = run("convert " + scene + " " + dir + "/scene.krv");
  EXPECT_EQ(convert.status, 1);
  EXPECT_NE(convert.out.find("Unsupported file version.\n"), std::string::npos) << convert.out;
  EXPECT_EQ(convert.err.rfind("krvtool: cannot read", 0), 0u) << convert.err;

  const ToolRun info = run("info -v " + scene);
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.err.find("Unsupported file version.\nkrvtool: cannot read"), std::string::npos) << info.err;
}

}  // namespace
