// The catalog names every file the show reads, once, and the generator makes
// the same bytes every time.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content/ContentCatalog.h"
#include "content/Mp3Encoder.h"
#include "content/Objects.h"
#include "content/SceneSource.h"

namespace {

using content::ContentItem;

// Every catalog path must be unique; paths under the scene-source prefix are taken out of the set
// again and checked by their shape instead, so the final comparison covers only the files listed
// in expected.
TEST(Catalog, NamesEveryFileTheShowReads) {
  const char* const expected[] = {
      "demo/loading.jpg",          "demo/Windrose.jpg",          "demo/backs/1.jpg",
      "demo/backs/biglogo.jpg",    "demo/frontdrop.jpg",         "demo/fil1.png",
      "demo/fil2.png",             "demo/fil3.png",              "demo/velic.jpg",
      "demo/velic_a.jpg",          "demo/greetings.jpg",         "demo/cite-alpha.png",
      content::kIntroObjectPath,   "demo/ombres/krv.lwo",        "demo/ombres/1.lwo",
      "demo/ombres/2.lwo",         "demo/ombres/3.lwo",          "demo/Mosquee/volum1OK2.lwo",
      "demo/Mosquee/volum1OK2sym.lwo", "demo/Mosquee/volum2OK.lwo", "demo/Mosquee/volum2OKsym.lwo",
      "demo/Mosquee/volum3OK.lwo", "demo/Mosquee/volum3OKsym.lwo", "demo/Mosquee/volumPlaf.lwo",
      "demo/Mosquee/volumPlaf-sym.lwo", "demo/_WIND11.xm",       "demo/_WIND22.xm",
      "demo/Windrose.mp3",         "data/Flare-Glow.PNG",        "data/Flare-CircleEvenCenter.PNG",
      "data/Flare-CircleBrightCenter.PNG", "data/Flare-CircleDimCenter.PNG", "data/Flare-Ring.PNG",
  };
  // Besides them, the LightWave sources of the scene files, which the build
  // converts into "demo/<scene>.krv": one scene file of each name, with
  // objects and textures only inside their scene's folder.
  std::set<std::string> paths, scenes;
  for (const ContentItem& item : content::contentCatalog()) {
    // insert reports false in .second when the path is already in the set, so a duplicate fails
    // here with its path printed.
    EXPECT_TRUE(paths.insert(item.path).second) << item.path;
    // rfind starting at 0 can only match at position 0, which makes this a prefix test; items
    // without the prefix stay in paths and skip the scene checks.
    if (item.path.rfind(content::kSceneSourcePrefix, 0) != 0) continue;
    paths.erase(item.path);
    // With a prefix of "demo-src/", "demo-src/cubes/cube_a.lwo" gives inside "cubes/cube_a.lwo"
    // and scene "cubes"; a path with no further slash makes the whole rest the scene name.
    const std::string inside = item.path.substr(std::string(content::kSceneSourcePrefix).size());
    const std::string scene = inside.substr(0, inside.find('/'));
    if (item.kind == content::ContentKind::Scene) {
      // A scene file must sit at <scene>/<scene>.lws, which also allows only one scene file per
      // folder name.
      EXPECT_EQ(inside, scene + "/" + scene + ".lws");
      scenes.insert(scene);
    } else {
      // Anything else in a scene folder must be an object or a scene texture.
      EXPECT_TRUE(item.kind == content::ContentKind::Object || item.kind == content::ContentKind::SceneTexture)
          << item.path;
    }
  }
  // The set comparison ignores catalog order; order is checked only for the last item.
  EXPECT_EQ(paths, std::set<std::string>(std::begin(expected), std::end(expected)));
  // The braced list is wrapped in parentheses so that its commas do not split the macro's
  // arguments.
  EXPECT_EQ(scenes, (std::set<std::string>{"mosquee", "cubes", "metaballs", "Artifice", "fin2"}));
  // The soundtrack, the slow one, comes last.
  EXPECT_EQ(content::contentCatalog().back().path, "demo/Windrose.mp3");
}

// From these cases, '*' spans slashes, '?' stands for one character, and a pattern without
// wildcards matches when it occurs anywhere in the path, at its start or inside it.
TEST(Catalog, PatternsSelectItems) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"*.lwo", "demo/ombres/krv.lwo", true},       {"*.lwo", "demo/loading.jpg", false},
      {"Mosquee", "demo/Mosquee/volumPlaf.lwo", true}, {"demo/fil?.png", "demo/fil2.png", true},
      {"demo/fil?.png", "demo/frontdrop.jpg", false}, {"Flare", "data/Flare-Ring.PNG", true},
      {"demo-src/cubes", "demo-src/cubes/cubes.lws", true}, {"demo-src/cubes", "demo-src/fin2/fin2.lws", false},
  };
  for (const Case& c : cases) EXPECT_EQ(content::pathMatches(c.path, c.pattern), c.matches) << c.pattern << " " << c.path;
}

TEST(Catalog, GeneratingTwiceGivesTheSameBytes) {
  // One of each kind of file; the soundtrack is covered by a short encode.
  const char* const subset[] = {"demo/backs/1.jpg",         "demo/velic_a.jpg",      "demo/fil1.png",
                                "demo/ombres/krv.lwo",      "demo/_WIND11.xm",       "demo-src/fin2/fin2.lws",
                                "demo-src/cubes/cube_a.lwo", "demo-src/mosquee/mosquee_tapis.jpg"};
  for (const char* path : subset) {
    SCOPED_TRACE(path);
    const auto items = content::contentCatalog();
    // it points into items, which stays alive for this iteration, so make is called on a live
    // item.
    const auto it = std::find_if(items.begin(), items.end(), [&](const ContentItem& i) { return i.path == path; });
    ASSERT_NE(it, items.end());
    // make is called twice with an empty argument; both results must be non-empty and equal byte
    // for byte.
    const content::Bytes first = it->make({});
    const content::Bytes second = it->make({});
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
  }
  std::vector<float> samples(2 * 44100);
  // The remainder is below 2000, so dividing by 4000 gives [0, 0.5), and the shift keeps every
  // sample in [-0.25, 0.25).
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * 7919) % 2000) / 4000.0f - 0.25f;
  EXPECT_TRUE(content::encodeMp3(samples, 44100) == content::encodeMp3(samples, 44100));
}

}  // namespace
