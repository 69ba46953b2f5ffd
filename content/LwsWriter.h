#pragma once
// Writes LightWave 6 scene files ("LWSC" version 3, plain text) with what the
// engine's scene parser takes in: object layers and null objects, lights
// (with lens flares), cameras (with zoom and clip distances), parenting,
// motion envelopes of keys with tension, continuity and bias, the backdrop,
// the ambient light and fog. Numbers are written as the parser reads them:
// no exponent sign, no infinities.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Vector.h"

namespace content {

// One key of a motion channel.
struct LwsKey {
  float time = 0.0f;   // seconds
  float value = 0.0f;  // metres, radians for the rotation channels, a factor for scale
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
  int32_t shape = 0;   // 0 TCB, 3 linear, 4 stepped (the engine's envelope shapes)
};

// Key shapes, as the engine's envelopes number them.
inline constexpr int32_t kLwsTcb = 0;
inline constexpr int32_t kLwsLinear = 3;
inline constexpr int32_t kLwsStepped = 4;

// A key of `value` at `time` with that shape and tension, no continuity or bias.
inline LwsKey lwsKey(float time, float value, int32_t shape = kLwsTcb, float tension = 0.0f) {
  LwsKey k;
  k.time = time;
  k.value = value;
  k.shape = shape;
  k.tension = tension;
  return k;
}

// End behaviours of a channel, as the file numbers them.
enum class LwsBehaviour : int32_t { Reset = 0, Constant = 1, Repeat = 2, Oscillate = 3, OffsetRepeat = 4, Linear = 5 };

struct LwsChannel {
  std::vector<LwsKey> keys;  // at least one, in time order
  LwsBehaviour pre = LwsBehaviour::Constant;
  LwsBehaviour post = LwsBehaviour::Constant;
};

// The motion of an item: position x, y, z, heading, pitch, bank, then for
// objects and lights scale x, y, z (cameras have no scale channels). Angles
// are LightWave's: heading turns +z towards +x, pitch turns +z towards -y,
// bank turns +x towards +y; bank acts first, then pitch, then heading.
struct LwsMotion {
  std::vector<LwsChannel> channels;

  // A motion that holds still at `position` with rotation `hpb` (heading,
  // pitch, bank in radians) and, when `withScale`, scale 1.
  static LwsMotion still(const Vector3& position, const Vector3& hpb = {0, 0, 0}, bool withScale = true);
  // Adds a key to channel `channel` (0..8).
  void key(int channel, float time, float value, float tension = 0.0f);
  // Adds keys at `time` to the three position channels.
  void position(float time, const Vector3& p, float tension = 0.0f);
  // Adds keys at `time` to heading, pitch and bank (radians).
  void rotation(float time, const Vector3& hpb, float tension = 0.0f);
  // Adds keys at `time` to the three scale channels.
  void scale(float time, const Vector3& s, float tension = 0.0f);
  // Empties every channel (their behaviours stay).
  void clearKeys();
};

// An item's parent: an object, light or camera by its index among the
// scene's items of that kind.
enum class LwsItemKind : int32_t { Object = 1, Light = 2, Camera = 3 };
struct LwsParent {
  LwsItemKind kind = LwsItemKind::Object;
  int32_t index = 0;
};

struct LwsObject {
  std::string file;      // object file name; empty for a null object
  std::string nullName;  // a null object's name
  LwsMotion motion;      // 9 channels
  std::optional<LwsParent> parent;
  std::optional<Vector3> pivot;  // metres
  bool unaffectedByFog = false;
};

struct LwsLight {
  // Light types of the file.
  static constexpr int32_t kDistant = 0;
  static constexpr int32_t kPoint = 1;
  static constexpr int32_t kSpot = 2;

  std::string name = "Light";
  int32_t type = kPoint;
  Vector3 colour{1, 1, 1};  // red, green, blue, 0..1
  float intensity = 1.0f;
  int32_t falloffType = 0;  // 0 none, 1 linear, 2 inverse distance, 3 inverse square
  float range = 0.0f;       // metres, for the falloff
  float coneAngle = 30.0f;  // degrees, for spots
  bool lensFlare = false;
  float flareIntensity = 1.0f;
  float flareDissolve = 0.0f;
  LwsMotion motion;         // 9 channels
  std::optional<LwsParent> parent;
};

struct LwsCamera {
  std::string name = "Camera";
  float zoomFactor = 3.2f;
  float nearClip = 0.1f;    // metres
  float farClip = 1000.0f;  // metres
  LwsMotion motion;         // 6 channels
  std::optional<LwsParent> parent;
};

struct LwsScene {
  int32_t firstFrame = 0;
  int32_t lastFrame = 300;
  float framesPerSecond = 30.0f;  // key times are written in seconds
  Vector3 backdropColour{0, 0, 0};
  Vector3 ambientColour{1, 1, 1};
  float ambientIntensity = 0.25f;
  bool fog = false;
  float fogMinDistance = 0.0f;  // metres
  float fogMaxDistance = 0.0f;  // metres
  float fogMinAmount = 0.0f;
  float fogMaxAmount = 1.0f;
  Vector3 fogColour{0, 0, 0};
  std::vector<LwsObject> objects;
  std::vector<LwsLight> lights;
  std::vector<LwsCamera> cameras;
};

// The file's text. Throws std::invalid_argument on an inconsistent scene (a
// motion with the wrong channel count, a channel without keys, a parent out
// of range, a number that is not finite, a name with a line break).
std::string writeLws(const LwsScene& scene);

// The text of one number as the scene parser reads it back.
std::string lwsNumber(float value);

}  // namespace content
