/*
 * Builds a LightWave scene as line-based text. It writes a header with the frame range and rate,
 * then each object, the ambient light, each light and camera, and last the backdrop and fog. Every
 * number goes through lwsNumber, which rejects non-finite values and drops the "+" from exponents.
 * LwsMotion gathers keys per channel (position, rotation and scale in channels 0 to 8), and
 * writeMotion prints them as envelopes after checking the channel count. Parent links become
 * hexadecimal item numbers that pack the item's kind above its index, and names are checked for
 * line breaks because each line holds one setting.
 */
#include "content/LwsWriter.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace content {

namespace {

// Channels of an object or light motion, and of a camera motion.
constexpr size_t kItemChannels = 9;
// Camera motions have position and rotation channels only, with no scale.
constexpr size_t kCameraChannels = 6;
// The item number's kind sits in its top four bits.
constexpr int kKindShift = 28;
// 2^28 - 1, the largest index that fits below the kind bits.
constexpr int32_t kMaxItemIndex = (1 << kKindShift) - 1;

class LwsText {
 public:
  void line(const std::string& text) {
    out_ += text;
    out_ += '\n';
  }
  void blank() { out_ += '\n'; }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Joins the values with single spaces, each formatted by lwsNumber, so any non-finite value
// throws.
std::string numbers(std::initializer_list<float> values) {
  std::string text;
  for (float v : values) {
    if (!text.empty()) text += ' ';
    text += lwsNumber(v);
  }
  return text;
}

std::string colour(const Vector3& c) { return numbers({c.x, c.y, c.z}); }

// A line break would split a name across lines of the line-based scene text.
void checkName(const std::string& name, const char* what) {
  if (name.find_first_of("\r\n") != std::string::npos)
    throw std::invalid_argument(std::string(what) + " has a line break in its name: " + name);
}

// Writes one motion block. The channel count must match exactly, and every channel needs at least
// one key.
void writeMotion(LwsText& out, const char* keyword, const LwsMotion& motion, size_t channels) {
  if (motion.channels.size() != channels)
    throw std::invalid_argument(std::string(keyword) + " has " + std::to_string(motion.channels.size()) +
                                " channels instead of " + std::to_string(channels));
  out.line(keyword);
  out.line("NumChannels " + std::to_string(channels));
  for (size_t c = 0; c < channels; ++c) {
    const LwsChannel& channel = motion.channels[c];
    if (channel.keys.empty()) throw std::invalid_argument(std::string(keyword) + " has a channel without keys");
    out.line("Channel " + std::to_string(c));
    out.line("{ Envelope");
    out.line("  " + std::to_string(channel.keys.size()));
    // Each key line holds value, time, shape, tension, continuity, bias and three zeros.
    for (const LwsKey& k : channel.keys)
      out.line("  Key " + numbers({k.value, k.time}) + " " + std::to_string(k.shape) + " " +
               numbers({k.tension, k.continuity, k.bias, 0.0f, 0.0f, 0.0f}));
    out.line("  Behaviors " + std::to_string(static_cast<int32_t>(channel.pre)) + " " +
             std::to_string(static_cast<int32_t>(channel.post)));
    out.line("}");
  }
}

void writeParent(LwsText& out, const std::optional<LwsParent>& parent, const LwsScene& scene) {
  if (!parent) return;
  size_t count = 0;
  switch (parent->kind) {
    case LwsItemKind::Object: count = scene.objects.size(); break;
    case LwsItemKind::Light: count = scene.lights.size(); break;
    case LwsItemKind::Camera: count = scene.cameras.size(); break;
  }
  if (parent->index < 0 || static_cast<size_t>(parent->index) >= count || parent->index > kMaxItemIndex)
    throw std::invalid_argument("parent index " + std::to_string(parent->index) + " out of range");
  // The kind goes in the top four bits and the index below it: index 3 of a kind with value k
  // prints as k followed by 0000003.
  const uint32_t item = (static_cast<uint32_t>(parent->kind) << kKindShift) | static_cast<uint32_t>(parent->index);
  char text[16];
  // Eight upper-case hex digits; the 16-byte buffer holds them and the terminator.
  std::snprintf(text, sizeof text, "%08X", item);
  out.line(std::string("ParentItem ") + text);
}

}  // namespace

// Builds six channels without scale or nine with it. Every channel gets one key at time 0, and
// scale is keyed to 1.
LwsMotion LwsMotion::still(const Vector3& position, const Vector3& hpb, bool withScale) {
  LwsMotion m;
  m.channels.resize(withScale ? kItemChannels : kCameraChannels);
  m.position(0.0f, position);
  m.rotation(0.0f, hpb);
  if (withScale) m.scale(0.0f, {1, 1, 1});
  return m;
}

void LwsMotion::key(int channel, float time, float value, float tension) {
  // Channels 0-2 are position, 3-5 rotation and 6-8 scale, so keying scale on a six-channel camera
  // motion throws here.
  if (channel < 0 || static_cast<size_t>(channel) >= channels.size())
    throw std::invalid_argument("no motion channel " + std::to_string(channel));
  LwsKey k;
  k.time = time;
  k.value = value;
  k.tension = tension;
  channels[static_cast<size_t>(channel)].keys.push_back(k);
}

void LwsMotion::position(float time, const Vector3& p, float tension) {
  key(0, time, p.x, tension);
  key(1, time, p.y, tension);
  key(2, time, p.z, tension);
}

void LwsMotion::rotation(float time, const Vector3& hpb, float tension) {
  key(3, time, hpb.x, tension);
  key(4, time, hpb.y, tension);
  key(5, time, hpb.z, tension);
}

void LwsMotion::scale(float time, const Vector3& s, float tension) {
  key(6, time, s.x, tension);
  key(7, time, s.y, tension);
  key(8, time, s.z, tension);
}

void LwsMotion::clearKeys() {
  for (LwsChannel& c : channels) c.keys.clear();
}

std::string lwsNumber(float value) {
  if (!std::isfinite(value)) throw std::invalid_argument("a scene number is not finite");
  if (value == 0.0f) return "0";  // also for -0
  char text[32];
  // Seven significant digits: 0.1f prints as 0.1, and 1e20f prints as 1e+20 before the plus is
  // removed below.
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  // The parser takes "e5" and "e-5" but no "+".
  std::string s = text;
  if (const size_t plus = s.find("e+"); plus != std::string::npos) s.erase(plus + 1, 1);
  return s;
}

std::string writeLws(const LwsScene& scene) {
  // The negated test also rejects NaN, which fails every comparison.
  if (!(scene.framesPerSecond > 0.0f)) throw std::invalid_argument("frames per second must be positive");
  LwsText out;
  out.line("LWSC");
  out.line("3");
  out.blank();
  out.line("FirstFrame " + std::to_string(scene.firstFrame));
  out.line("LastFrame " + std::to_string(scene.lastFrame));
  out.line("FrameStep 1");
  out.line("FramesPerSecond " + lwsNumber(scene.framesPerSecond));
  out.blank();

  // Objects, lights and cameras are written in that order, but parent indices are checked against
  // the whole lists, so an item may name one that is written later.
  for (const LwsObject& o : scene.objects) {
    checkName(o.file, "an object");
    checkName(o.nullName, "a null object");
    // An empty file makes a null object, named "Null" unless nullName is set.
    if (o.file.empty()) {
      out.line("AddNullObject " + (o.nullName.empty() ? std::string("Null") : o.nullName));
    } else {
      out.line("LoadObjectLayer 1 " + o.file);
    }
    out.line("ShowObject 6 7");
    writeMotion(out, "ObjectMotion", o.motion, kItemChannels);
    if (o.pivot) out.line("PivotPosition " + numbers({o.pivot->x, o.pivot->y, o.pivot->z}));
    writeParent(out, o.parent, scene);
    if (o.unaffectedByFog) out.line("UnaffectedByFog 1");
    out.blank();
  }

  out.line("AmbientColor " + colour(scene.ambientColour));
  out.line("AmbientIntensity " + lwsNumber(scene.ambientIntensity));
  out.blank();

  for (const LwsLight& l : scene.lights) {
    checkName(l.name, "a light");
    // LightName must be a single word, so an empty name or one containing a space throws.
    if (l.name.empty() || l.name.find(' ') != std::string::npos)
      throw std::invalid_argument("a light name must be one word: '" + l.name + "'");
    out.line("AddLight");
    out.line("LightName " + l.name);
    out.line("ShowLight 0 7");
    writeMotion(out, "LightMotion", l.motion, kItemChannels);
    writeParent(out, l.parent, scene);
    out.line("LightColor " + colour(l.colour));
    out.line("LightIntensity " + lwsNumber(l.intensity));
    out.line("LightType " + std::to_string(l.type));
    out.line("LightFalloffType " + std::to_string(l.falloffType));
    out.line("LightRange " + lwsNumber(l.range));
    out.line("LightConeAngle " + lwsNumber(l.coneAngle));
    out.line(std::string("LensFlare ") + (l.lensFlare ? "1" : "0"));
    // The flare settings are written only when the light has a flare.
    if (l.lensFlare) {
      out.line("FlareIntensity " + lwsNumber(l.flareIntensity));
      out.line("FlareDissolve " + lwsNumber(l.flareDissolve));
    }
    out.blank();
  }

  for (const LwsCamera& c : scene.cameras) {
    checkName(c.name, "a camera");
    out.line("AddCamera");
    out.line("CameraName " + c.name);
    out.line("ShowCamera 1 7");
    writeMotion(out, "CameraMotion", c.motion, kCameraChannels);
    writeParent(out, c.parent, scene);
    out.line("ZoomFactor " + lwsNumber(c.zoomFactor));
    out.line("NearClipDistance " + lwsNumber(c.nearClip));
    out.line("KV_FarClipDistance " + lwsNumber(c.farClip));
    out.blank();
  }

  // Backdrop and fog close the scene; the fog distances, amounts and colour are written even when
  // fog is off.
  out.line("BackdropColor " + colour(scene.backdropColour));
  out.line(std::string("FogType ") + (scene.fog ? "1" : "0"));
  out.line("FogMinDistance " + lwsNumber(scene.fogMinDistance));
  out.line("FogMaxDistance " + lwsNumber(scene.fogMaxDistance));
  out.line("FogMinAmount " + lwsNumber(scene.fogMinAmount));
  out.line("FogMaxAmount " + lwsNumber(scene.fogMaxAmount));
  out.line("FogColor " + colour(scene.fogColour));
  return out.take();
}

}  // namespace content
