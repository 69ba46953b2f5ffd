// The LightWave scene writer, read back by the engine's own scene parser:
// items, parenting, keys and behaviours, lights, cameras, fog; numbers in
// every range the parser must take; inconsistent scenes refused.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/LwsWriter.h"
#include "core/Log.h"
#include "lightwave/LwsParser.h"
#include "lightwave/LwsScene.h"

namespace {

using content::LwsBehaviour;
using content::LwsCamera;
using content::LwsItemKind;
using content::LwsLight;
using content::LwsMotion;
using content::LwsObject;
using content::LwsParent;
using content::LwsScene;

// Degrees per radian, 180/π: rotations go into the writer in radians, and the parser's keys come
// back in degrees.
constexpr float kRadToDeg = 57.295776f;

// Swallows the parser's log while it lives.
class QuietLog : public krv::Logger {
 public:
  // setLogger is handed ownership of this object, and the logger it returns is kept so that the
  // destructor can put it back.
  QuietLog() { previous_ = krv::setLogger(std::unique_ptr<krv::Logger>(this)); }
  // Reinstalls the previous logger and releases, without deleting, the pointer setLogger hands
  // back, which owns this object if nothing replaced it meanwhile; deleting it here would destroy
  // this object from inside its own destructor.
  ~QuietLog() override { krv::setLogger(std::move(previous_)).release(); }
  // Drops every message.
  void log(const char*, va_list) override {}

 private:
  std::unique_ptr<krv::Logger> previous_;
};

void parse(const std::string& text, LW::Scene& scene) {
  // The logger is silenced only for the length of this parse; "written.lws" is the name passed
  // along with the text.
  QuietLog quiet;
  LW::SceneParser().parseText(scene, text, "written.lws");
}

// A scene with an item of every kind, parented across kinds, animated
// channels with every key parameter and behaviour set.
LwsScene sampleScene() {
  // framesPerSecond is not set here, and it reads back as 30 in the test below.
  LwsScene s;
  s.firstFrame = 1;
  s.lastFrame = 450;
  s.backdropColour = {0.1f, 0.2f, 0.3f};
  s.ambientColour = {1.0f, 0.5f, 0.25f};
  s.ambientIntensity = 0.4f;
  s.fog = true;
  s.fogMinDistance = 12.5f;
  s.fogMaxDistance = 80.0f;
  s.fogMinAmount = 0.0f;
  s.fogMaxAmount = 1.0f;
  s.fogColour = {0.6f, 0.7f, 0.8f};

  // Object 0: a null object with a pivot and a still position and rotation, and no parent.
  LwsObject pivot;
  pivot.nullName = "Pivot";
  pivot.motion = LwsMotion::still({1, 2, 3}, {0.5f, -0.25f, 1.0f});
  pivot.pivot = Vector3(0.5f, 0.0f, -0.5f);
  s.objects.push_back(pivot);

  LwsObject mesh;
  // The space checks that the whole rest of the line is kept as the file name.
  mesh.file = "objets/cube 2.lwo";  // a space in the name: the rest of the line
  mesh.motion = LwsMotion::still({0, 0, 0});
  // After clearing, the channels hold only the keys set below: two on each position channel and
  // one each on rotation and scale.
  mesh.motion.clearKeys();
  mesh.motion.position(0.0f, {0, 0, 0});
  // The last argument reads back as this key's tension.
  mesh.motion.position(2.5f, {10.0f, -4.0f, 1e-4f}, 1.0f);
  mesh.motion.rotation(0.0f, {0, 0, 0});
  mesh.motion.scale(0.0f, {1, 1, 1});
  // channels[0] is x and channels[1] is y; x keeps the TCB shape, while shape 3 on y's second key
  // reads back as Envelope::kShapeLinear.
  mesh.motion.channels[0].keys[1].continuity = -1.0f;
  mesh.motion.channels[0].keys[1].bias = 0.5f;
  mesh.motion.channels[1].keys[1].shape = 3;
  mesh.motion.channels[0].pre = LwsBehaviour::Repeat;
  mesh.motion.channels[0].post = LwsBehaviour::Oscillate;
  // The parents form a chain across kinds: the mesh under object 0, the light under object 1 (the
  // mesh), and the camera under light 0.
  mesh.parent = LwsParent{LwsItemKind::Object, 0};
  mesh.unaffectedByFog = true;
  s.objects.push_back(mesh);

  LwsLight light;
  light.name = "Eclat";
  light.type = LwsLight::kSpot;
  light.colour = {1.0f, 0.5f, 0.0f};
  light.intensity = 0.75f;
  light.falloffType = 1;
  light.range = 25.0f;
  light.coneAngle = 35.0f;
  light.lensFlare = true;
  light.flareIntensity = 0.6f;
  light.motion = LwsMotion::still({0, 30, 0});
  light.parent = LwsParent{LwsItemKind::Object, 1};
  s.lights.push_back(light);

  LwsCamera camera;
  camera.zoomFactor = 2.5f;
  camera.nearClip = 0.25f;
  camera.farClip = 600.0f;
  // The false flag leaves out the scale channels: the camera reads back with six channels, and the
  // default still motion, with scale, is refused for a camera.
  camera.motion = LwsMotion::still({0, 5, -20}, {0.1f, 0.2f, 0.0f}, false);
  camera.parent = LwsParent{LwsItemKind::Light, 0};
  s.cameras.push_back(camera);
  return s;
}

TEST(LwsWriter, ParsesBackToTheSameScene) {
  const LwsScene written = sampleScene();
  LW::Scene read;
  ASSERT_NO_THROW(parse(content::writeLws(written), read));

  EXPECT_EQ(read.firstFrame, 1);
  EXPECT_EQ(read.lastFrame, 450);
  EXPECT_FLOAT_EQ(read.framesPerSecond, 30.0f);
  // Colours read back with an alpha of 1.
  EXPECT_EQ(read.backdropColour, (Vector4{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(read.ambientColour, (Vector4{1.0f, 0.5f, 0.25f, 1.0f}));
  EXPECT_FLOAT_EQ(read.ambientIntensity, 0.4f);
  EXPECT_EQ(read.fogType, 1);
  EXPECT_FLOAT_EQ(read.fogMinDistance, 12.5f);
  EXPECT_FLOAT_EQ(read.fogMaxDistance, 80.0f);
  EXPECT_FLOAT_EQ(read.fogMaxAmount, 1.0f);
  EXPECT_FLOAT_EQ(read.fogColour.z, 0.8f);

  // Four entities: two meshes, one light and one camera.
  ASSERT_EQ(read.entities.size(), 4u);
  ASSERT_EQ(read.meshes.size(), 2u);
  ASSERT_EQ(read.lights.size(), 1u);
  ASSERT_EQ(read.cameras.size(), 1u);

  // The null object, its pivot and its still rotation (in degrees).
  const LW::Scene::Mesh& pivot = *read.meshes[0];
  // A null object has no file, so its name reads back empty.
  EXPECT_TRUE(pivot.name.empty());
  EXPECT_EQ(pivot.parentIndex, -1);
  EXPECT_TRUE(pivot.pivotKnown);
  EXPECT_EQ(pivot.pivot, (Vector3{0.5f, 0.0f, -0.5f}));
  // Channels 0 to 2 are the x, y and z position and 3 to 5 the rotations; 0.5 rad reads back as
  // about 28.648 degrees.
  ASSERT_EQ(pivot.channels.size(), 9u);
  EXPECT_FLOAT_EQ(pivot.channels[1]->keys()[0].value, 2.0f);
  EXPECT_NEAR(pivot.channels[3]->keys()[0].value, 0.5f * kRadToDeg, 1e-3f);
  EXPECT_NEAR(pivot.channels[4]->keys()[0].value, -0.25f * kRadToDeg, 1e-3f);
  EXPECT_NEAR(pivot.channels[5]->keys()[0].value, 1.0f * kRadToDeg, 1e-3f);

  // The object: its file name with its space, its parent, its keys.
  const LW::Scene::Mesh& mesh = *read.meshes[1];
  EXPECT_EQ(mesh.name, "objets/cube 2.lwo");
  EXPECT_EQ(mesh.parentKind, LW::Scene::kObject);
  EXPECT_EQ(mesh.parentIndex, 0);
  EXPECT_TRUE(mesh.unaffectedByFog);
  ASSERT_EQ(mesh.channels.size(), 9u);
  const Envelope& x = *mesh.channels[0];
  ASSERT_EQ(x.keyCount(), 2);
  EXPECT_FLOAT_EQ(x.keys()[1].time, 2.5f);
  EXPECT_FLOAT_EQ(x.keys()[1].value, 10.0f);
  EXPECT_FLOAT_EQ(x.keys()[1].tension, 1.0f);
  EXPECT_FLOAT_EQ(x.keys()[1].continuity, -1.0f);
  EXPECT_FLOAT_EQ(x.keys()[1].bias, 0.5f);
  EXPECT_EQ(x.keys()[1].shape, Envelope::kShapeTCB);
  EXPECT_EQ(x.preBehaviour(), Envelope::kBehaviourRepeat);
  EXPECT_EQ(x.postBehaviour(), Envelope::kBehaviourOscillate);
  EXPECT_EQ(mesh.channels[1]->keys()[1].shape, Envelope::kShapeLinear);
  EXPECT_FLOAT_EQ(mesh.channels[1]->keys()[1].value, -4.0f);
  EXPECT_NEAR(mesh.channels[2]->keys()[1].value, 1e-4f, 1e-9f);
  // A channel whose behaviours were not set reads back as Constant.
  EXPECT_EQ(mesh.channels[2]->postBehaviour(), Envelope::kBehaviourConstant);

  const LW::Scene::Light& light = *read.lights[0];
  EXPECT_EQ(light.name, "Eclat");
  EXPECT_EQ(light.type, LW::Scene::Light::kSpot);
  EXPECT_EQ(light.colour, (Vector4{1.0f, 0.5f, 0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(light.intensity, 0.75f);
  EXPECT_EQ(light.falloffType, 1);
  EXPECT_FLOAT_EQ(light.range, 25.0f);
  EXPECT_FLOAT_EQ(light.coneAngle, 35.0f);
  EXPECT_TRUE(light.lensFlare);
  EXPECT_FLOAT_EQ(light.flareIntensity, 0.6f);
  EXPECT_EQ(light.parentKind, LW::Scene::kObject);
  EXPECT_EQ(light.parentIndex, 1);
  EXPECT_EQ(light.channels.size(), 9u);

  const LW::Scene::Camera& camera = *read.cameras[0];
  EXPECT_FLOAT_EQ(camera.zoomFactor, 2.5f);
  EXPECT_FLOAT_EQ(camera.nearClip, 0.25f);
  EXPECT_FLOAT_EQ(camera.farClip, 600.0f);
  EXPECT_EQ(camera.parentKind, LW::Scene::kLight);
  EXPECT_EQ(camera.parentIndex, 0);
  // Six channels, with no scale; channels[4] is the second rotation, where 0.2 rad is about 11.459
  // degrees.
  ASSERT_EQ(camera.channels.size(), 6u);
  EXPECT_FLOAT_EQ(camera.channels[2]->keys()[0].value, -20.0f);
  EXPECT_NEAR(camera.channels[4]->keys()[0].value, 0.2f * kRadToDeg, 1e-3f);
}

// A default LwsLight has no flare, a default scene has no fog, and with no objects there are no
// meshes.
TEST(LwsWriter, LightsWithoutFlareAndSceneWithoutFog) {
  LwsScene s;
  LwsLight plain;
  plain.motion = LwsMotion::still({0, 0, 0});
  s.lights.push_back(plain);
  LW::Scene read;
  ASSERT_NO_THROW(parse(content::writeLws(s), read));
  ASSERT_EQ(read.lights.size(), 1u);
  EXPECT_FALSE(read.lights[0]->lensFlare);
  EXPECT_EQ(read.fogType, 0);
  EXPECT_TRUE(read.meshes.empty());
}

TEST(LwsWriter, NumbersReadBackInEveryRange) {
  // Signed zeros, values up to 3.4e12 and down to -7.25e-9, and a fraction with no short exact
  // form cover the ranges the formatter must write.
  const float values[] = {0.0f, -0.0f, 1.0f, -2.5f, 0.1f, 123456.7f, 1e7f, 3.4e12f, 1.5e-5f, -7.25e-9f, 0.333333f};
  for (float v : values) {
    const std::string text = content::lwsNumber(v);
    SCOPED_TRACE(text);
    // No '+' may appear, whether in an exponent or before the number.
    EXPECT_EQ(text.find('+'), std::string::npos);
    float back = 0.0f;
    {
      QuietLog quiet;
      ASSERT_NO_THROW(back = LW::parseNumber(text));
    }
    // The tolerance is relative, 1e-5 of the value, so both zeros must come back exactly.
    EXPECT_NEAR(back, v, std::abs(v) * 1e-5f);
  }
  // Infinity and NaN cannot be written.
  EXPECT_THROW(content::lwsNumber(INFINITY), std::invalid_argument);
  EXPECT_THROW(content::lwsNumber(NAN), std::invalid_argument);
}

TEST(LwsWriter, RefusesInconsistentScenes) {
  struct Case {
    const char* what;
    void (*spoil)(LwsScene&);
  };
  // Each case breaks one rule: a camera given the default still motion gets scale channels, parent
  // index 2 is past the two objects, the line break would start a new scene line, a light name
  // must be one word, and a frame rate of 0 is refused.
  const Case cases[] = {
      {"camera with scale channels", [](LwsScene& s) { s.cameras[0].motion = LwsMotion::still({0, 0, 0}); }},
      {"object without motion", [](LwsScene& s) { s.objects[0].motion = LwsMotion{}; }},
      {"channel without keys", [](LwsScene& s) { s.objects[0].motion.channels[4].keys.clear(); }},
      {"parent past the objects", [](LwsScene& s) { s.objects[1].parent = LwsParent{LwsItemKind::Object, 2}; }},
      {"negative parent", [](LwsScene& s) { s.cameras[0].parent = LwsParent{LwsItemKind::Camera, -1}; }},
      {"line break in a file name", [](LwsScene& s) { s.objects[1].file = "a\nAddLight"; }},
      {"light name of two words", [](LwsScene& s) { s.lights[0].name = "two words"; }},
      {"infinite key", [](LwsScene& s) { s.objects[0].motion.channels[0].keys[0].value = INFINITY; }},
      {"no frame rate", [](LwsScene& s) { s.framesPerSecond = 0.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LwsScene s = sampleScene();
    // The unspoiled scene must write, so the throw that follows can come only from the one change.
    ASSERT_NO_THROW(content::writeLws(s));
    c.spoil(s);
    EXPECT_THROW(content::writeLws(s), std::invalid_argument);
  }
}

}  // namespace
