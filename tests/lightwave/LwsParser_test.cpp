// The scene parser: numbers, the header, items and their keywords, motion
// blocks and their conversion, parenting, and every error on bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "lightwave/LwsParser.h"
#include "lightwave/LwsScene.h"
#include "tests/support/CannotRun.h"

namespace {

// Collects the log lines while it lives.
class LogCapture : public krv::Logger {
 public:
  // The constructor installs this object as the active logger and keeps the one it replaced in
  // previous_. The destructor puts that logger back and releases the pointer it gets in return,
  // which holds this object, so nothing deletes an object that lives on the stack.
  LogCapture() { previous_ = krv::setLogger(std::unique_ptr<krv::Logger>(this)); }
  ~LogCapture() override { krv::setLogger(std::move(previous_)).release(); }
  // Each message is formatted into a fixed 8192-byte buffer, so vsnprintf cuts a longer message
  // short, and the result is appended to text.
  void log(const char* format, va_list args) override {
    char buffer[8192];
    vsnprintf(buffer, sizeof buffer, format, args);
    text += buffer;
  }
  std::string text;

 private:
  std::unique_ptr<krv::Logger> previous_;
};

// What a parse of `text` throws: "ok", "format" (true) or "number" (false).
std::string parseOutcome(const std::string& text, LW::Scene& scene) {
  try {
    LW::SceneParser().parseText(scene, text, "test.lws");
  } catch (bool format) {
    return format ? "format" : "number";
  }
  return "ok";
}

const char* kHeader = "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\nFramesPerSecond 30\n";

// A motion block of `channels` channels, each with one key of value
// 0.5 x (channel + 1) at `time` seconds.
std::string motion(const char* keyword, int channels, float time = 0.0f) {
  // std::to_string prints floats with six decimals. For example, channel 2 gets a key value of 0.5
  // x 3, written as "1.500000", at time "0.000000". The seven zeros after the time fill the
  // remaining key fields.
  std::string out = std::string(keyword) + "\nNumChannels " + std::to_string(channels) + "\n";
  for (int c = 0; c < channels; ++c) {
    out += "Channel " + std::to_string(c) + "\n{ Envelope\n  1\n  Key " + std::to_string(0.5f * (c + 1)) + " " +
           std::to_string(time) + " 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
  }
  return out;
}

// Both '.' and ',' are accepted as the decimal sign. An empty field reads as 0, and 1e-50
// underflows to 0 instead of failing.
TEST(LwsNumbers, ParseAsTheFileWritesThem) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"1.5", 1.5f},    {"1,5", 1.5f},      {"-2.25", -2.25f}, {"2e3", 2000.0f}, {"2e-3", 0.002f},
      {"0", 0.0f},      {"", 0.0f},         {"17", 17.0f},     {"1.5e2", 150.0f}, {"-0,125", -0.125f},
      {"1e-50", 0.0f},  {"3e0", 3.0f},
  };
  // The tolerance is relative for large values. For 2000 it is 1e-6 x 2000 = 0.002, while for
  // values below 1 it stays at 1e-6.
  for (const Case& c : cases) EXPECT_NEAR(LW::parseNumber(c.text), c.value, 1e-6f * std::max(1.0f, std::fabs(c.value))) << c.text;
  // Integers are read as numbers and truncated toward zero, so -3.9 gives -3 and "7,99" gives 7.
  EXPECT_EQ(LW::parseInteger("-3.9"), -3);
  EXPECT_EQ(LW::parseInteger("7,99"), 7);
  // Hex fields have no prefix and accept either letter case.
  EXPECT_EQ(LW::parseHex("10000002"), 0x10000002u);
  EXPECT_EQ(LW::parseHex("40010000"), 0x40010000u);
  EXPECT_EQ(LW::parseHex("aBcDeF"), 0xABCDEFu);
}

// A bad number throws false after logging "Error !! " followed by the message. No sign is accepted
// except a single leading '-', and this holds in the exponent as well. 1e39 is above the float
// maximum of about 3.4e38.
TEST(LwsNumbers, RefuseWhatTheFileNeverHolds) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"1.5.2", "Too many decimalsigns!!"},
      {"1,5.2", "Too many decimalsigns!!"},
      {"+2", "Illegal ASCII-char in number field!!"},
      {"2e+3", "Illegal ASCII-char in number field!!"},
      {"2x", "Illegal ASCII-char in number field!!"},
      {"--1", "Illegal ASCII-char in number field!!"},
      {"1e5.0", "Illegal ASCII-char in number field!!"},
      {"1e39", "Number out of range!!"},
      {"1e99999999999999999999", "Number out of range!!"},
      {std::string(400, '9'), "Number out of range!!"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps one case's log text out of the next case's search.
    LogCapture log;
    // thrown starts out true, so a parse that throws nothing also fails the EXPECT_FALSE below.
    bool thrown = true;
    try {
      LW::parseNumber(c.text);
    } catch (bool value) {
      thrown = value;
    }
    EXPECT_FALSE(thrown) << c.text;
    EXPECT_NE(log.text.find(std::string("Error !! ") + c.message), std::string::npos) << c.text.substr(0, 40) << ": " << log.text;
  }
  // 3e9 parses as a number but exceeds the int range, which ends near 2.147e9. EXPECT_THROW checks
  // only the type, bool, and not which value was thrown.
  EXPECT_THROW(LW::parseInteger("3e9"), bool);
  EXPECT_THROW(LW::parseHex("12G4"), bool);
  EXPECT_THROW(LW::parseHex("-1"), bool);
}

// The scene holds one item of each kind. It also uses keywords that are given values but are never
// checked, such as ShowLight and SomethingUnknown, and these must pass without error.
TEST(LwsParser, ReadsItemsAndSceneSettings) {
  const std::string text = std::string(kHeader) +
      "LoadObjectLayer 1 objects/my cube.lwo\n" + motion("ObjectMotion", 9) +
      "PivotPosition 1 2 3\n"
      "UnaffectedByFog\n"
      "AddNullObject Null\n"
      "ParentItem 10000000\n"
      "AmbientColor 0.5 0.25 1\nAmbientIntensity 0,5\n"
      "AddLight\nLightName Lamp\nShowLight 1 -1\n" + motion("LightMotion", 9) +
      "LightColor 1 0.5 0.25\nLightIntensity 2\nLightType 2\nLightFalloffType 1\nLightRange 10\n"
      "LightConeAngle 30\nLensFlare 1\nFlareIntensity 0.5\nFlareDissolve 0.25\n"
      "AddCamera\n" + motion("CameraMotion", 6) +
      "ZoomFactor 3.2\nNearClipDistance 0.1\nKV_FarClipDistance 500\n"
      "BoneFalloffType 2\n"
      "AddBone\nBoneName Upper arm\nBoneActive 1\nBoneRestPosition 1 2 3\nBoneRestDirection 10 20 30\n"
      "BoneRestLength 2.5\nScaleBoneStrength 1\nBoneStrength 0.75\nBoneLimitedRange 1\nBoneMinRange 0.5\n"
      "BoneMaxRange 4\nParentItem 40010000\n" + motion("BoneMotion", 9) +
      "BackdropColor 0.1 0.2 0.3\nFogType 2\nFogMinDistance 5\nFogMaxDistance 50\nFogMinAmount 0.2\n"
      "FogMaxAmount 0.9\nFogColor 0.4 0.5 0.6\nSomethingUnknown 1 2 3\n";
  LW::Scene scene;
  ASSERT_EQ(parseOutcome(text, scene), "ok");

  EXPECT_EQ(scene.firstFrame, 1);
  EXPECT_EQ(scene.lastFrame, 60);
  EXPECT_EQ(scene.framesPerSecond, 30.0f);
  // There are five entities: the cube, the null, the light, the camera and the bone. The null
  // object is counted among the meshes, which is why there are two.
  ASSERT_EQ(scene.entities.size(), 5u);
  ASSERT_EQ(scene.meshes.size(), 2u);
  ASSERT_EQ(scene.lights.size(), 1u);
  ASSERT_EQ(scene.cameras.size(), 1u);
  ASSERT_EQ(scene.bones.size(), 1u);

  const LW::Scene::Mesh& cube = *scene.meshes[0];
  // The layer number after LoadObjectLayer is skipped, and the name runs to the end of the line.
  EXPECT_EQ(cube.name, "objects/my cube.lwo") << "the rest of the line, space included";
  EXPECT_EQ(cube.channels.size(), 9u);
  EXPECT_TRUE(cube.pivotKnown);
  EXPECT_EQ(cube.pivot, Vector3(1, 2, 3));
  EXPECT_TRUE(cube.unaffectedByFog);
  const LW::Scene::Mesh& null = *scene.meshes[1];
  EXPECT_EQ(null.name, "");
  // ParentItem is hex. In 10000000 the leading digit 1 becomes parentKind and the remaining digits
  // give parentIndex 0.
  EXPECT_EQ(null.parentKind, 1);
  EXPECT_EQ(null.parentIndex, 0);

  // Colours are widened to four components with alpha 1.
  EXPECT_EQ(scene.ambientColour, Vector4(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(scene.ambientIntensity, 0.5f);

  const LW::Scene::Light& lamp = *scene.lights[0];
  EXPECT_EQ(lamp.name, "Lamp");
  EXPECT_EQ(lamp.channels.size(), 9u);
  EXPECT_EQ(lamp.colour, Vector4(1.0f, 0.5f, 0.25f, 1.0f));
  EXPECT_EQ(lamp.intensity, 2.0f);
  EXPECT_EQ(lamp.type, 2);
  EXPECT_EQ(lamp.falloffType, 1);
  EXPECT_EQ(lamp.range, 10.0f);
  EXPECT_EQ(lamp.coneAngle, 30.0f);
  EXPECT_TRUE(lamp.lensFlare);
  EXPECT_EQ(lamp.flareIntensity, 0.5f);
  EXPECT_EQ(lamp.flareDissolve, 0.25f);

  const LW::Scene::Camera& camera = *scene.cameras[0];
  EXPECT_EQ(camera.channels.size(), 6u);
  EXPECT_NEAR(camera.zoomFactor, 3.2f, 1e-6f);
  EXPECT_NEAR(camera.nearClip, 0.1f, 1e-6f);
  EXPECT_EQ(camera.farClip, 500.0f);

  const LW::Scene::Bone& bone = *scene.bones[0];
  EXPECT_EQ(bone.name, "Upper arm");
  EXPECT_TRUE(bone.active);
  EXPECT_EQ(bone.restPosition, Vector3(1, 2, 3));
  // The file lists heading, pitch and bank, but the bone stores pitch first. So 10 20 30 becomes
  // (20, 10, 30).
  EXPECT_EQ(bone.restDirection, Vector3(20, 10, 30)) << "(pitch, heading, bank)";
  EXPECT_EQ(bone.restLength, 2.5f);
  EXPECT_TRUE(bone.scaleStrength);
  EXPECT_EQ(bone.strength, 0.75f);
  EXPECT_TRUE(bone.limitedRange);
  EXPECT_EQ(bone.minRange, 0.5f);
  EXPECT_EQ(bone.maxRange, 4.0f);
  EXPECT_EQ(bone.falloffType, 2.0f) << "the falloff type given before the bone";
  // In 40010000 the leading 4 becomes parentKind, the 1 in the middle becomes parentBone, and the
  // low digits give parentIndex 0.
  EXPECT_EQ(bone.parentKind, 4);
  EXPECT_EQ(bone.parentBone, 1);
  EXPECT_EQ(bone.parentIndex, 0);
  EXPECT_EQ(bone.channels.size(), 9u);

  EXPECT_EQ(scene.backdropColour, Vector4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(scene.fogType, 1);
  EXPECT_EQ(scene.fogMinDistance, 5.0f);
  EXPECT_EQ(scene.fogMaxDistance, 50.0f);
  EXPECT_FLOAT_EQ(scene.fogMinAmount, 0.2f);
  EXPECT_FLOAT_EQ(scene.fogMaxAmount, 0.9f);
  // The fog colour gets alpha 0, unlike the ambient and backdrop colours, which get alpha 1.
  EXPECT_EQ(scene.fogColour, Vector4(0.4f, 0.5f, 0.6f, 0.0f));
}

// BackdropFog overrides the earlier FogColor. The fog colour then takes the backdrop colour,
// including its alpha of 1.
TEST(LwsParser, BackdropFogCopiesTheBackdropColour) {
  LW::Scene scene;
  ASSERT_EQ(parseOutcome(std::string(kHeader) + "BackdropColor 0.1 0.2 0.3\nFogColor 1 1 1\nBackdropFog 1\n", scene), "ok");
  EXPECT_EQ(scene.fogColour, Vector4(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST(LwsParser, ConvertsChannels) {
  // Heading 1.5707963 rad becomes about -90 degrees, pitch +90, bank
  // negated; a key at 1 s in a 25 frames-per-second scene lands at 1.2 s.
  const std::string text =
      "LWSC\n3\nFirstFrame 0\nLastFrame 10\nFramesPerSecond 25\nLoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\n"
      "Channel 0\n{ Envelope\n  2\n  Key 1 0 0 0 0 0 0 0 0\n  Key 2 1.0 3 0.1 0.2 0.3 0.4 9 9\n  Behaviors 2 4\n}\n"
      "Channel 1\n{ Envelope\n  0\n  Key 5 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
      "Channel 2\nEnv Envelope\n  1\n  Key 6 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
      "Channel 3\n{ Envelope\n  1\n  Key 1.5707963 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
      "Channel 4\n{ Envelope\n  1\n  Key 1.5707963 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
      "Channel 5\n{ Envelope\n  1\n  Key 1.5707963 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
      "Channel 6\n{ Envelope\n  1\n  Key 1 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
      "Channel 7\n{ Envelope\n  1\n  Key 1 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
      "Channel 8\n{ Envelope\n  1\n  Key 1 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
  LW::Scene scene;
  ASSERT_EQ(parseOutcome(text, scene), "ok");
  // Channel 2 opens with a different line from the others and must still parse. Channel 1 declares
  // a key count of 0 and is still given a key.
  const auto& channels = scene.meshes[0]->channels;
  ASSERT_EQ(channels.size(), 9u);
  const Envelope& x = *channels[0];
  ASSERT_EQ(x.keyCount(), 2);
  // The two numbers on the Behaviors line become the pre-behaviour and post-behaviour of the
  // envelope.
  EXPECT_EQ(x.preBehaviour(), 2);
  EXPECT_EQ(x.postBehaviour(), 4);
  // For this key the fields after value, time and shape fill tension, continuity and bias, which
  // equal p[0] to p[2], and then p[3]. The two trailing 9s are read into none of the checked
  // fields.
  const Envelope::Key& k = x.keys()[1];
  EXPECT_EQ(k.value, 2.0f);
  // Times are rescaled to 30 frames per second, so the key at 1.0 in a 25 fps scene lands at 1.0 x
  // 30 / 25 = 1.2.
  EXPECT_NEAR(k.time, 1.2f, 1e-6f);
  EXPECT_EQ(k.shape, 3);
  EXPECT_NEAR(k.tension, 0.1f, 1e-6f);
  EXPECT_NEAR(k.continuity, 0.2f, 1e-6f);
  EXPECT_NEAR(k.bias, 0.3f, 1e-6f);
  EXPECT_NEAR(k.p[0], 0.1f, 1e-6f);
  EXPECT_NEAR(k.p[1], 0.2f, 1e-6f);
  EXPECT_NEAR(k.p[2], 0.3f, 1e-6f);
  EXPECT_NEAR(k.p[3], 0.4f, 1e-6f);
  EXPECT_EQ(channels[1]->keyCount(), 1) << "a count of 0 still reads one key";
  EXPECT_EQ(channels[1]->keys()[0].value, 5.0f);
  // 1.5707963 radians is converted to degrees, about 90 for each of the three rotation channels.
  EXPECT_NEAR(channels[3]->keys()[0].value, 90.0f, 1e-4f) << "heading";
  EXPECT_NEAR(channels[4]->keys()[0].value, 90.0f, 1e-4f) << "pitch";
  EXPECT_NEAR(channels[5]->keys()[0].value, 90.0f, 1e-4f) << "bank";
}

// Until an Add or Load line creates an item, its keywords are ignored. Even LightMotion does not
// read the NumChannels line that follows it or the channels it announces.
TEST(LwsParser, ItemKeywordsWithoutTheirItemChangeNothing) {
  const std::string text = std::string(kHeader) +
      "LightName Lamp\nLightColor 1 1 1\nLightIntensity 3\nLightMotion\nNumChannels 9\n"
      "ZoomFactor 2\nBoneName B\nUnaffectedByFog\nParentItem 10000001\nPivotPosition 1 1 1\n"
      "ObjectMotion\nCameraMotion\nBoneMotion\n";
  LW::Scene scene;
  EXPECT_EQ(parseOutcome(text, scene), "ok");
  EXPECT_TRUE(scene.entities.empty());
}

TEST(LwsParser, RefusesBadInputWithItsMessage) {
  const std::string h(kHeader);
  const std::string longLine = h + "AmbientColor " + std::string(5000, '1') + "\n";
  struct Case {
    std::string text;
    const char* outcome;
    std::string message;
  };
  // An empty file's message carries the file name given to parseText. Both "3.0" and 2 are refused
  // as versions. A header that stops after LastFrame runs into the end of the file.
  const Case cases[] = {
      {"", "format", "test.lws: Unexpected end of file."},
      {"LWSB\n3\n", "format", "Unknown file format."},
      {"LWSC\n3.0\nFirstFrame 1\n", "format", "Unsupported file version."},
      {"LWSC\n2\n", "format", "Unsupported file version."},
      {"LWSC\n3\nLastFrame 1\n", "format", "Incoherency, expecting 'FirstFrame', found 'LastFrame'"},
      {"LWSC\n3\nFirstFrame 1\nFrameStep 1\n", "format", "Incoherency, expecting 'LastFrame', found 'FrameStep'"},
      {"LWSC\n3\nFirstFrame 1\nLastFrame 3\nCurrentFrame 0\n", "format", "Unexpected end of file."},
      {"LWSC\n3\nFirstFrame 1\nLastFrame 3\nFramesPerSecond 0\n", "format", "Frames per second out of range"},
      {"LWSC\n3\nFirstFrame 1,2.3\n", "number", "Error !! Too many decimalsigns!!"},
      {"LWSC\n3\nFirstFrame 9e12\n", "number", "Error !! Number out of range!!"},
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 6\n", "format", "Expected 9 channels, found 6 channels."},
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nChannels 9\n", "format", "Incoherency, expecting 'NumChannels', found 'Channels'"},
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\nChannel 1\n", "format", "Expected channel 0, found channel 1."},
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\nChannel 0\n[ Curve\n", "format", "Unsupported channel format"},
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\nChannel 0\n{ Envelope\n1\nKey2 0 0\n", "format", "Unsupported keyframe format (Key2)"},
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\nChannel 0\n{ Envelope\n-4\n", "format", "Unsupported key count (-4)"},
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\nChannel 0\n{ Envelope\n1\nKey 0 0 0 0 0 0 0\nBehaviours 1 1\n", "format", "Expected 'Behaviors', found 'Behaviours'."},
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\nChannel 0\n{ Envelope\n1\nKey 0 0 0 0 0 0 0\nBehaviors 1 1\n)\n", "format", "Expected '}', found ')'."},
      // A count far beyond the file runs into its end, without reserving room.
      {h + "LoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\nChannel 0\n{ Envelope\n2000000000\nKey 0 0 0 0 0 0 0\n", "format", "Unexpected end of file."},
      // A key time that passes the float range once rescaled to 30 frames per second.
      {"LWSC\n3\nFirstFrame 0\nLastFrame 1\nFramesPerSecond 25\nLoadObjectLayer 1 a.lwo\nObjectMotion\nNumChannels 9\nChannel 0\n{ Envelope\n1\nKey 0 3e38 0 0 0 0 0\n", "number", "Error !! Number out of range!!"},
      {h + "AddCamera\nZoomFactor (envelope)\n", "format", "ZoomFactor envelopes can't be used!!"},
      {h + "ZoomFactor (envelope)\n", "format", "ZoomFactor envelopes can't be used!!"},
      {h + "AddLight\nLightRange (envelope)\n", "format", "LightRange envelopes can't be used!!"},
      {h + "AddLight\nLightConeAngle (envelope)\n", "format", "LightConeAngle envelopes can't be used!!"},
      {h + "AddLight\nFlareIntensity (envelope)\n", "format", "FlareIntensity envelopes can't be used!!"},
      {h + "AddLight\nFlareDissolve (envelope)\n", "format", "FlareDissolve envelopes can't be used!!"},
      {h + "AddNullObject x\nParentItem 1000000G\n", "number", "Error !! Wrong hex number!"},
      {h + "AmbientIntensity +1\n", "number", "Error !! Illegal ASCII-char in number field!!"},
      {longLine, "format", "Line 7 is longer than 4095 characters."},
  };
  // Each case gets its own log and scene, and only checks that its message appears somewhere in
  // the log.
  for (const Case& c : cases) {
    LogCapture log;
    LW::Scene scene;
    const std::string outcome = parseOutcome(c.text, scene);
    EXPECT_EQ(outcome, c.outcome) << c.text.substr(0, 200);
    EXPECT_NE(log.text.find(c.message), std::string::npos) << c.text.substr(0, 200) << "\nlog: " << log.text.substr(0, 400);
  }
}

// CRLF line ends are accepted. A RenderRangeType line may come before FirstFrame. The carriage
// return is removed from the end of the object name while its backslashes are kept.
TEST(LwsParser, AcceptsWindowsLineEndsAndTheRenderRangeLine) {
  const std::string text =
      "LWSC\r\n3\r\n\r\nRenderRangeType 0\r\nFirstFrame 1\r\nLastFrame 60\r\nFramesPerSecond 30\r\n"
      "LoadObjectLayer 1 C:\\objects\\box.lwo\r\nAmbientIntensity 0.5\r\n";
  LW::Scene scene;
  ASSERT_EQ(parseOutcome(text, scene), "ok");
  ASSERT_EQ(scene.meshes.size(), 1u);
  EXPECT_EQ(scene.meshes[0]->name, "C:\\objects\\box.lwo");
  EXPECT_EQ(scene.ambientIntensity, 0.5f);
}

// Only an explicit 0 turns the flare off; a LensFlare line with no value turns it on.
TEST(LwsParser, LensFlareZeroMeansNoFlare) {
  LW::Scene scene;
  ASSERT_EQ(parseOutcome(std::string(kHeader) + "AddLight\nLensFlare 0\nAddLight\nLensFlare 1\nAddLight\nLensFlare\n", scene), "ok");
  EXPECT_FALSE(scene.lights[0]->lensFlare);
  EXPECT_TRUE(scene.lights[1]->lensFlare);
  EXPECT_TRUE(scene.lights[2]->lensFlare);
}

// With FirstFrame 1 and LastFrame 60 the log reports 60 keyframes. Each item kind has its own log
// line, and the named items include their name.
TEST(LwsParser, LogsTheItemsAndTheFrameRange) {
  LogCapture log;
  LW::Scene scene;
  ASSERT_EQ(parseOutcome(std::string(kHeader) + "AddNullObject Pivot\nLoadObjectLayer 1 a.lwo\nAddLight\nAddCamera\nAddBone\nBoneName Arm\n", scene), "ok");
  for (const char* line : {"60 keyframes.", "30 frames/second.", "NULL Object : Pivot", "Object : a.lwo", "Light found.", "Camera found.", "Bone : Arm"})
    EXPECT_NE(log.text.find(line), std::string::npos) << line;
}

TEST(LwsParser, ReadsTheFixtureScene) {
  // The scene is built with the fixture directory, and parse is then given only the file name.
  const std::string dir = std::string(KRV_FIXTURES_DIR) + "/lightwave/assimp/test/models/LWS";
  LW::Scene scene(dir);
  try {
    LW::SceneParser().parse(scene, "move_x_oldformat_6.lws");
  } catch (bool) {
    FILE* probe = std::fopen((dir + "/move_x_oldformat_6.lws").c_str(), "r");
    if (!probe) KRV_SKIP_WITHOUT_FIXTURES(dir);
    std::fclose(probe);
    FAIL() << "the fixture scene did not parse";
  }
  ASSERT_EQ(scene.meshes.size(), 1u);
  EXPECT_EQ(scene.meshes[0]->name, "simple_cube.lwo");
  ASSERT_EQ(scene.meshes[0]->channels.size(), 9u);
  EXPECT_EQ(scene.meshes[0]->channels[0]->keyCount(), 3);
  EXPECT_NEAR(scene.meshes[0]->channels[0]->keys()[1].value, 2.0691125f, 1e-5f);
  EXPECT_NEAR(scene.meshes[0]->channels[0]->keys()[2].time, 1.3333333f, 1e-5f);
  ASSERT_EQ(scene.lights.size(), 1u);
  EXPECT_EQ(scene.lights[0]->name, "Light");
  EXPECT_EQ(scene.lights[0]->type, 0);
  EXPECT_FALSE(scene.lights[0]->lensFlare);
  ASSERT_EQ(scene.cameras.size(), 1u);
  EXPECT_NEAR(scene.cameras[0]->zoomFactor, 3.2f, 1e-6f);
  EXPECT_EQ(scene.cameras[0]->channels.size(), 6u);
  EXPECT_EQ(scene.lastFrame, 60);
  EXPECT_EQ(scene.framesPerSecond, 30.0f);
  EXPECT_EQ(scene.ambientColour, Vector4(1, 1, 1, 1));
  // The tolerance is tight, so the ambient intensity must be read almost exactly as 0.05.
  EXPECT_NEAR(scene.ambientIntensity, 0.05f, 1e-7f);
  EXPECT_EQ(scene.fogType, 0);
}

}  // namespace
