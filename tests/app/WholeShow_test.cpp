// The whole show, headless, on the content the content build made in the
// build folder: frames drawn at fixed show times from the first to the end
// picture. Each section is told by what only it shows: the section's
// pictures, decoded apart, where they lie in the frame; the background
// colours its scenes were written with; the colours of its objects; the two
// white flashes. Neighbouring sections differ, and the show drawn with its
// scenes loaded in the background gives the very same frames as with every
// scene read before the show.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessShow.h"
#include "tests/app/ShowFrames.h"

namespace {

namespace fs = std::filesystem;
using namespace showframes;

// The show times (seconds) at which frames are kept.
enum Checkpoint {
  kFirstKnot,     // the intro's first knot alone over the sky
  kThreeKnots,    // the second and third knots have joined it
  kShadows,       // the emblem and its orbiters behind the frontdrop
  kFirstFlash,    // the shadows' flash at its whitest
  kMosque,        // the mosque with its light shafts
  kTitle,         // the title, before the first blink
  kCubes,         // the cubes scene, after the blinking
  kMetaballs,     // the metaballs, the ship in front
  kFireworks,     // the skyline and the inset
  kFinale,        // four views of the rose
  kSecondFlash,   // the finale's flash at its whitest
  kEndPicture,    // the end picture
  kEndLater,      // the end picture much later
  kCheckpointCount
};
constexpr float kTimes[kCheckpointCount] = {2.0f,   10.0f,  27.5f,  42.75f,  52.5f,  75.3f, 81.1f,
                                            101.6f, 136.6f, 186.1f, 241.35f, 242.6f, 261.1f};
constexpr const char* kNames[kCheckpointCount] = {
    "first knot", "three knots", "shadows",      "first flash", "mosque",      "title",          "cubes",
    "metaballs",  "fireworks",   "finale",       "second flash", "end picture", "end picture later"};

// Plays the show under one loading choice, drawing a frame every second
// between the checkpoints, and returns the frames at the checkpoints. Empty,
// with the reason, when the show cannot be opened.
std::vector<Frame> play(bool backgroundLoading, std::string& error) {
  std::unique_ptr<krv::HeadlessShow> show = krv::HeadlessShow::open(backgroundLoading, &error);
  if (!show) return {};
  std::vector<Frame> frames;
  float now = 0.0f;
  for (float time : kTimes) {
    while (now + 1.0f < time) {
      now += 1.0f;
      show->drawFrame(now);
    }
    now = time;
    show->drawFrame(now);
    frames.push_back(show->readFrame());
  }
  return frames;
}

// The scenes' background colours, as their content was written.
constexpr Rgb kCubesBackground{5, 10, 31};
constexpr Rgb kMetaballsBackground{18, 5, 28};

// Colour classes of the show's objects.
bool white(const Rgb& p) { return p.r >= 245 && p.g >= 245 && p.b >= 245; }
// The first knot's material: deep blue, far darker in red than the sky.
bool knotBlue(const Rgb& p) { return p.r < 50 && p.b > 90 && p.b > p.g + 40; }
// The second knot's material: cyan.
bool knotCyan(const Rgb& p) { return p.r < 40 && p.g > 80 && std::abs(p.g - p.b) < 24; }
// The third knot's material: a neutral grey.
bool knotGrey(const Rgb& p) { return p.r > 40 && std::abs(p.r - p.g) < 10 && std::abs(p.r - p.b) < 10; }
// The emblem's warm metal, the cubes' ochre, the metaballs' ring.
bool gold(const Rgb& p) { return p.r > 140 && p.g > 80 && p.r > p.g && p.b < p.r * 6 / 10; }
bool red(const Rgb& p) { return p.r > 70 && p.g < p.r / 2 && p.b < p.r / 2; }
bool blue(const Rgb& p) { return p.b > 100 && p.b > p.r + 50 && p.b > p.g + 20; }
bool teal(const Rgb& p) { return p.r < 60 && p.g > 70 && std::abs(p.g - p.b) < 30; }
// The mosque's stone, wood and carpets: red over green over blue.
bool warm(const Rgb& p) { return p.r > p.g && p.g >= p.b && p.r - p.b > 15; }
// Light near white.
bool glare(const Rgb& p) { return p.r >= 235 && p.g >= 235 && p.b >= 220; }
// The mosque's carpets: a dark red.
bool carpet(const Rgb& p) { return p.r >= 40 && p.r < 110 && p.g < p.r / 3 && p.b < p.r / 3; }
// The fireworks' night sky: dark, blue over red and green.
bool nightSky(const Rgb& p) { return p.b < 64 && p.b >= p.r + 8 && p.b >= p.g + 8 && p.g <= 24; }
// The fireworks' skyline: walls nearly black.
bool wall(const Rgb& p) { return p.r < 16 && p.g < 16 && p.b < 16; }
// The finale's sea, drawn as a chart at dawn: a dark blue.
bool chartSea(const Rgb& p) { return p.r < 24 && p.g >= 8 && p.g < 56 && p.b >= 56 && p.b < 112; }

bool near(const Rgb& p, const Rgb& q, int tolerance) {
  return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}
auto colour(Rgb wanted) {
  return [wanted](const Rgb& p) { return near(p, wanted, 3); };
}

const Region kQuarters[4] = {{0, 0, 400, 300}, {400, 0, 400, 300}, {0, 300, 400, 300}, {400, 300, 400, 300}};

class WholeShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_ = KRV_SHOW_CONTENT_DIR;
    if (!fs::exists(content_ / "demo" / "mosquee.krv"))
      GTEST_FAIL() << "the show's content is not built in " << content_ << " (ninja content)";
    previous_ = fs::current_path();
    fs::current_path(content_);
  }

  void TearDown() override {
    if (!previous_.empty()) fs::current_path(previous_);
  }

  Picture picture(const char* name) const {
    Picture decoded = decodePicture(content_ / "demo" / name);
    EXPECT_GT(decoded.width, 0) << "cannot decode " << name;
    return decoded;
  }

  fs::path content_, previous_;
};

// The pixel of `picture` at the same place: for the backdrops, drawn at one
// texel per pixel from the top-left corner.
auto placed(const Picture& picture) {
  return [&picture](int x, int y) { return picture.at(x, y); };
}

TEST_F(WholeShowTest, EachSectionShowsWhatOnlyItShowsUnderBothLoadingChoices) {
  std::string error;
  const std::vector<Frame> frames = play(false, error);
  ASSERT_EQ(frames.size(), size_t(kCheckpointCount)) << "the show cannot be drawn: " << error;
  const auto frame = [&frames](Checkpoint c) -> const Frame& { return frames[c]; };

  const Picture sky = picture("backs/1.jpg");
  const Picture frontdrop = picture("frontdrop.jpg");
  const Picture title = picture("Windrose.jpg");
  const Picture ship = picture("velic.jpg");
  const Picture shipAlpha = picture("velic_a.jpg");
  const Picture logo = picture("backs/biglogo.jpg");
  ASSERT_FALSE(HasFailure());

  {
    SCOPED_TRACE("intro");
    // Left of the film strips, the sky shows where the first knot does not,
    // and the knot is its own deep blue.
    const Region left{0, 0, 640, 600};
    const double skyShown = matchingBlocks(frame(kFirstKnot), left, placed(sky), 6.0);
    EXPECT_GT(skyShown, 0.3);
    EXPECT_LT(skyShown, 0.85);
    EXPECT_GT(share(frame(kFirstKnot), left, knotBlue), 0.15);
    // The second knot brings cyan, the third a neutral grey.
    EXPECT_GT(share(frame(kThreeKnots), kWholeFrame, knotCyan), 0.03);
    EXPECT_GT(share(frame(kThreeKnots), kWholeFrame, knotGrey), 0.02);
  }
  {
    SCOPED_TRACE("shadows");
    // The sky darkened by the frontdrop (the frame times one minus the
    // picture) everywhere but where the emblem and its orbiters stand.
    const auto darkened = [&](int x, int y) {
      const Rgb s = sky.at(x, y), d = frontdrop.at(x, y);
      return Rgb{s.r * (255 - d.r) / 255, s.g * (255 - d.g) / 255, s.b * (255 - d.b) / 255};
    };
    const double background = matchingBlocks(frame(kShadows), kWholeFrame, darkened, 6.0);
    EXPECT_GT(background, 0.6);
    EXPECT_LT(background, 0.97);
    const Region centre{200, 150, 400, 300};
    EXPECT_GT(share(frame(kShadows), centre, gold), 0.005);
    EXPECT_GT(share(frame(kShadows), kWholeFrame, red), 0.002);
  }
  {
    SCOPED_TRACE("flashes");
    EXPECT_GT(share(frame(kFirstFlash), kWholeFrame, white), 0.99);
    EXPECT_GT(share(frame(kSecondFlash), kWholeFrame, white), 0.99);
  }
  {
    SCOPED_TRACE("mosque");
    // Warm stone and wood, the carpets' dark red on the floor, and the
    // light shafts' glare.
    EXPECT_GT(share(frame(kMosque), kWholeFrame, warm), 0.5);
    EXPECT_GT(share(frame(kMosque), {0, 300, 800, 300}, carpet), 0.03);
    EXPECT_GT(share(frame(kMosque), kWholeFrame, glare), 0.03);
  }
  {
    SCOPED_TRACE("title and cubes");
    EXPECT_GT(matchingBlocks(frame(kTitle), kWholeFrame, placed(title), 4.0), 0.98);
    // The cubes' night blue, and cubes of each of the four colours.
    EXPECT_GT(share(frame(kCubes), kWholeFrame, colour(kCubesBackground)), 0.5);
    const struct {
      const char* name;
      bool (*test)(const Rgb&);
    } cubeColours[] = {{"gold", gold}, {"red", red}, {"blue", blue}, {"teal", teal}};
    for (const auto& cube : cubeColours) EXPECT_GT(share(frame(kCubes), kWholeFrame, cube.test), 0.003) << cube.name;
  }
  {
    SCOPED_TRACE("metaballs");
    // The ship at the bottom left, one picture pixel per screen pixel, its
    // bottom edge 0.035 of the screen height below the frame's.
    const int shipTop = kHeight + 21 - ship.height;
    size_t opaque = 0, matching = 0;
    for (int y = 0; y < ship.height && shipTop + y < kHeight; ++y)
      for (int x = 0; x < ship.width; ++x)
        if (shipAlpha.at(x, y).r >= 250) {
          ++opaque;
          if (near(pixelOf(frame(kMetaballs), x, shipTop + y), ship.at(x, y), 12)) ++matching;
        }
    ASSERT_GT(opaque, 10000u);
    EXPECT_GT(static_cast<double>(matching) / static_cast<double>(opaque), 0.9);
    // Right of the ship, the metaballs' purple night and the golden ring.
    const Region right{520, 0, 280, 600};
    EXPECT_GT(share(frame(kMetaballs), right, colour(kMetaballsBackground)), 0.4);
    EXPECT_GT(share(frame(kMetaballs), kWholeFrame, gold), 0.01);
  }
  {
    SCOPED_TRACE("fireworks");
    // The night sky above, the skyline's black walls below.
    EXPECT_GT(share(frame(kFireworks), {0, 0, 800, 200}, nightSky), 0.6);
    EXPECT_GT(share(frame(kFireworks), kQuarters[3], wall), 0.3);
  }
  {
    SCOPED_TRACE("finale");
    // The sea in every quarter, and four different views of it.
    for (int q = 0; q < 4; ++q) EXPECT_GT(share(frame(kFinale), kQuarters[q], chartSea), 0.15) << "quarter " << q;
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        EXPECT_GT(difference(frame(kFinale), kQuarters[a], frame(kFinale), kQuarters[b]), 10.0)
            << "quarters " << a << " and " << b;
  }
  {
    SCOPED_TRACE("end picture");
    EXPECT_GT(matchingBlocks(frame(kEndPicture), kWholeFrame, placed(logo), 4.0), 0.98);
    EXPECT_TRUE(frame(kEndPicture) == frame(kEndLater));
  }
  // Each checkpoint shows something else than the one before.
  for (int c = 1; c < kEndLater; ++c)
    EXPECT_GT(difference(frames[c], kWholeFrame, frames[c - 1], kWholeFrame), 20.0)
        << kNames[c - 1] << " and " << kNames[c];

  // The scenes read by loader threads during the show, each load awaited,
  // give the same frames as scenes read before it.
  const std::vector<Frame> background = play(true, error);
  ASSERT_EQ(background.size(), size_t(kCheckpointCount)) << "the show cannot be drawn: " << error;
  for (int c = 0; c < kCheckpointCount; ++c) EXPECT_TRUE(background[c] == frames[c]) << kNames[c];
}

}  // namespace
