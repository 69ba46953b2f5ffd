// Writes the seed corpus of lws_fuzz into the folder given: the fixture
// scene of the shared samples (when present) and scenes of our own that use
// every keyword the parser knows.
//   lws_fuzz_seeds <folder>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The result is the stream's state after writing: false when the file could not be opened or the
// text was not all written.
bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

// For example motion("CameraMotion", 1) gives the keyword line, "NumChannels 1", then "Channel 0"
// with one envelope of two keys and a Behaviors line.
std::string motion(const char* keyword, int channels) {
  std::string out = std::string(keyword) + "\nNumChannels " + std::to_string(channels) + "\n";
  for (int c = 0; c < channels; ++c)
    out += "Channel " + std::to_string(c) + "\n{ Envelope\n  2\n  Key 0,5 0 0 0 0 0 0 0 0\n  Key 1.5e-1 1 3 0.1 0.2 0.3 0.4\n  Behaviors 1 2\n}\n";
  return out;
}

// Shared by the every-keyword seed, which appends to it, and the header-only seed, which is this
// alone.
const char* kHeader = "LWSC\n3\n\nRenderRangeType 0\nFirstFrame 1\nLastFrame 60\nFramesPerSecond 25\n";

std::string everyKeyword() {
  // The object's file name holds spaces; object, light and bone motions have nine channels, the
  // camera six.
  return std::string(kHeader) + "LoadObjectLayer 1 body with space.lwo\n" + motion("ObjectMotion", 9) +
         "PivotPosition 1 2 3\nUnaffectedByFog\nAddNullObject Null\nParentItem 10000000\n" +
         "AmbientColor 1 1 1\nAmbientIntensity 0.05\n" + "AddLight\nLightName Lamp\nShowLight 1 -1\n" +
         motion("LightMotion", 9) +
         "LightColor 1 0.5 0.25\nLightIntensity 2\nLightType 2\nLightFalloffType 1\nLightRange 10\n"
         "LightConeAngle 30\nLensFlare 1\nFlareIntensity 0.5\nFlareDissolve 0\n" +
         "AddCamera\n" + motion("CameraMotion", 6) + "ZoomFactor 3.2\nNearClipDistance 0.1\nKV_FarClipDistance 500\n" +
         "BoneFalloffType 2\nAddBone\nBoneName Arm\nShowBone 1\nBoneActive 1\nBoneRestPosition 0 0 0\n"
         "BoneRestDirection 10 20 30\nBoneRestLength 2\nScaleBoneStrength 1\nBoneStrength 1\nBoneLimitedRange 1\n"
         "BoneMinRange 0.5\nBoneMaxRange 3\nParentItem 40010000\n" + motion("BoneMotion", 9) +
         "BackdropColor 0.1 0.2 0.3\nFogType 1\nFogMinDistance 1\nFogMaxDistance 50\nFogMinAmount 0\n"
         "FogMaxAmount 1\nFogColor 0.5 0.5 0.5\nBackdropFog 1\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lws_fuzz_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = writeFile(folder + "/every_keyword.lws", everyKeyword());
  // Each write comes before && ok, so every seed is still attempted after an earlier one failed.
  ok = writeFile(folder + "/header_only.lws", kHeader) && ok;
  // CRLF line ends and a comma-decimal zoom, to reach the parser's handling of both.
  ok = writeFile(folder + "/crlf.lws", "LWSC\r\n3\r\nFirstFrame 0\r\nLastFrame 1\r\nFramesPerSecond 30\r\n"
                                       "AddCamera\r\nZoomFactor 1,5\r\n") && ok;
  std::ifstream fixture(std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models/LWS/move_x_oldformat_6.lws",
                        std::ios::binary);
  if (fixture) {
    std::stringstream text;
    // Copies the fixture's bytes unchanged through its stream buffer.
    text << fixture.rdbuf();
    ok = writeFile(folder + "/move_x_oldformat_6.lws", text.str()) && ok;
  } else {
    std::fprintf(stderr, "lws_fuzz_seeds: the fixture scene is absent; seeding with our own scenes only\n");
  }
  // One failed write fails the run, but only after every seed was attempted.
  if (!ok) {
    std::fprintf(stderr, "lws_fuzz_seeds: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
