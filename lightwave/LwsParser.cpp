// The LightWave scene parser: lines, numbers, the keyword tables and the
// motion blocks.
#include "lightwave/LwsParser.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>

#include "core/Log.h"
#include "lightwave/Failure.h"

namespace LW {

// --- Numbers ---------------------------------------------------------------------------

float parseNumber(const std::string& text) {
  // Reads a plain decimal with an optional leading minus, '.' or ',' as the decimal sign, and an
  // optional 'e' exponent; a plus sign, a space or any other character fails. Tracing "-1.25e2":
  // sign -1, integer part 1, fraction digits add 0.2 and 0.05 for 1.25, then exponent 2 with
  // factor 10 gives -125. Empty text gives 0, which is what a missing token parses as.
  size_t i = 0;
  float sign = 1.0f;
  if (i < text.size() && text[i] == '-') {
    sign = -1.0f;
    ++i;
  }
  float value = 0.0f;
  float weight = 0.1f;  // of the next fraction digit
  bool fraction = false;
  // Only a lowercase 'e' ends the digits; an 'E' is an illegal character.
  for (; i < text.size() && text[i] != 'e'; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (fraction) {
        value += float(c - '0') * weight;
        weight *= 0.1f;
      } else {
        value = value * 10.0f + float(c - '0');
      }
    } else if (c == '.' || c == ',') {
      // A second separator, as in "1.2.3" or "1,2.3", fails.
      if (fraction) fail("Too many decimalsigns!!");
      fraction = true;
    } else {
      fail("Illegal ASCII-char in number field!!");
    }
  }
  float factor = 10.0f;
  uint32_t exponent = 0;
  // Text left here begins with the 'e'. A bare "e" or "e-" leaves the exponent at 0 and the value
  // unchanged.
  if (i < text.size()) {  // at the "e"
    ++i;
    if (i < text.size() && text[i] == '-') {
      // A negative exponent multiplies by 0.1 per unit rather than dividing by 10, so "5e-1" is
      // computed as 5 × 0.1.
      factor = 0.1f;
      ++i;
    }
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c < '0' || c > '9') fail("Illegal ASCII-char in number field!!");
      // Saturates: long before this the value is 0 or out of range.
      exponent = exponent > 100000 ? exponent : exponent * 10 + uint32_t(c - '0');
    }
  }
  float result = sign * value;
  // One multiplication per unit of exponent; a value that has reached 0 or
  // infinity stays there, so the loop stops early.
  for (uint32_t k = 0; k < exponent && result != 0.0f && std::isfinite(result); ++k) result *= factor;
  // Digits alone can also reach infinity before any exponent: a 40-digit integer part overflows a
  // float and fails here.
  if (!std::isfinite(result)) fail("Number out of range!!");
  return result;
}

int parseInteger(const std::string& text) {
  // The cast truncates toward zero: "2.9" gives 2 and "-2.9" gives -2. Exponents are accepted, so
  // "1e3" gives 1000.
  const float value = parseNumber(text);
  // Floats at or past 2^31 have no int; converting them is undefined.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) fail("Number out of range!!");
  return int(value);
}

// Reads hex digits of either case with no prefix or sign, so "0x10" fails on the 'x'. Each digit
// shifts the result four bits, so only the last eight digits of a longer text count; empty text
// gives 0.
uint32_t parseHex(const std::string& text) {
  uint32_t result = 0;
  for (const char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = uint32_t(c - '0');
    else if (c >= 'A' && c <= 'F')
      digit = uint32_t(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      digit = uint32_t(c - 'a' + 10);
    else
      fail("Wrong hex number!");
    result = (result << 4) | digit;
  }
  return result;
}

// --- Keyword table -----------------------------------------------------------------------

namespace {

std::map<std::string, SceneParser::Handler>& keywordTable() {
  // A function-local static exists as soon as the first registration asks for it, whatever order
  // static initialisers run in.
  static std::map<std::string, SceneParser::Handler> table;
  return table;
}

// The envelope value of keywords whose value may not be animated.
constexpr const char* kEnvelopeValue = "(envelope)";

}  // namespace

bool SceneParser::registerKeyword(const std::string& keyword, Handler handler) {
  // emplace keeps an existing entry, so registering a keyword again returns false and the first
  // handler stays.
  return keywordTable().emplace(keyword, handler).second;
}

SceneParser::Handler SceneParser::findKeyword(const std::string& keyword) {
  const auto& table = keywordTable();
  const auto it = table.find(keyword);
  // Null for an unknown keyword; dispatch then drops the whole line.
  return it == table.end() ? nullptr : it->second;
}

// --- Lines ---------------------------------------------------------------------------------

const std::string& SceneParser::token(size_t i) const {
  // A missing token reads as this empty string: parseNumber turns it into 0, and it never equals a
  // keyword.
  static const std::string kNone;
  return i < tokens_.size() ? tokens_[i] : kNone;
}

// Logs the formatted message, then throws the bool true rather than an exception object, the form
// every parser error takes.
void SceneParser::formatError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  krv::logv(format, args);
  va_end(args);
  throw true;
}

// Moves to the next non-empty line, splits it into tokens and returns true; at the end of the text
// returns false, or, when `required`, fails naming the file.
bool SceneParser::nextLine(bool required) {
  const std::string& text = *text_;
  for (;;) {
    // After a last line with no line feed, position_ is set one past the size, so this test also
    // ends the text.
    if (position_ >= text.size()) {
      if (required) formatError("\n%sUnexpected end of file.", (fileName_ + ": ").c_str());
      return false;
    }
    size_t end = text.find('\n', position_);
    if (end == std::string::npos) end = text.size();
    // Empty lines are counted too, so the number in messages is the line's number in the file.
    ++lineNumber_;
    // The line buffer holds kLineLimit characters with the line feed; what
    // does not fit is refused rather than read as a line of its own.
    if (end - position_ + 1 > kLineLimit)
      formatError("Line %zu is longer than %zu characters.", lineNumber_, kLineLimit - 1);
    line_.assign(text, position_, end - position_);
    position_ = end + 1;
    // Files written on the original platform end their lines with "\r\n".
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    // A line of spaces alone is not empty here: it is returned with no tokens, so token(0) is "".
    if (line_.empty()) continue;

    tokens_.clear();
    rawTokens_.clear();
    size_t i = 0;
    // Only spaces separate tokens; a tab stays inside one.
    for (;;) {
      while (i < line_.size() && line_[i] == ' ') ++i;
      if (i >= line_.size()) break;
      const size_t start = i;
      while (i < line_.size() && line_[i] != ' ') ++i;
      tokens_.push_back(line_.substr(start, i - start));
      // Each raw token is the rest of the line from its token's start, so raw token 2 of
      // "LoadObjectLayer 1 My Ship.lwo" is "My Ship.lwo", spaces included.
      rawTokens_.push_back(line_.substr(start));
    }
    return true;
  }
}

void SceneParser::expectLine(const char* keyword) {
  // Empty lines are skipped as in any read; the next line's first token must equal `keyword`
  // exactly.
  nextLine(true);
  if (token(0) != keyword) formatError("Incoherency, expecting '%s', found '%s'", keyword, token(0).c_str());
}

// --- Parse -----------------------------------------------------------------------------------

void SceneParser::parse(Scene& target, const std::string& fileName) {
  krv::log("Parsing scene '%s' ------------------------------------------------------", fileName.c_str());
  krv::log("%s", "");
  krv::LogScope indent;
  FILE* file = target.openWithSearch(fileName, "r");
  // A null handle from the search is reported as an open failure.
  if (!file) formatError("Impossible to open file : '%s'", fileName.c_str());
  // A file that never ends (a pipe, a device) stops at the cap instead of
  // growing the text until memory runs out.
  std::string text;
  char buffer[65536];
  size_t got;
  // The size is checked before each read, so the text may pass the cap by up to one buffer; the
  // check after the loop turns that into an error.
  while (text.size() <= kLargestSceneFile && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, got);
  // ferror must be read before fclose releases the handle; a read error is reported with the
  // open-failure message.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) formatError("Impossible to open file : '%s'", fileName.c_str());
  if (text.size() > kLargestSceneFile)
    formatError("'%s' is longer than the %zu MB a scene file may have.", fileName.c_str(), kLargestSceneFile >> 20);
  // The text is a local and parseText keeps only its address, so parsing must finish inside this
  // call.
  parseText(target, text, fileName);
}

void SceneParser::parseText(Scene& target, const std::string& text, const std::string& fileName) {
  // All state is reset here, so one parser can read several texts in turn; each text must outlive
  // its call, since only its address is kept.
  scene = &target;
  currentItem = nullptr;
  currentObject = nullptr;
  currentCamera = nullptr;
  currentLight = nullptr;
  currentBone = nullptr;
  text_ = &text;
  position_ = 0;
  lineNumber_ = 0;
  fileName_ = fileName;

  // The first non-empty lines must be the "LWSC" tag, then version "3", then, after any
  // RenderRangeType lines, FirstFrame and LastFrame.
  nextLine(true);
  if (token(0) != "LWSC") formatError("Unknown file format.");
  nextLine(true);
  if (token(0) != "3") formatError("Unsupported file version.");
  nextLine(true);
  // Later versions of the modeller write the render range type before the
  // frame range; it says nothing the scene needs.
  while (token(0) == "RenderRangeType") nextLine(true);
  if (token(0) != "FirstFrame") formatError("Incoherency, expecting 'FirstFrame', found '%s'", token(0).c_str());
  scene->firstFrame = parseInteger(token(1));
  expectLine("LastFrame");
  scene->lastFrame = parseInteger(token(1));
  // The last frame number is logged as the keyframe count.
  krv::log("%d keyframes.", scene->lastFrame);
  do {
    // Lines between LastFrame and FramesPerSecond are skipped unread; reaching the end of the text
    // while looking fails.
    nextLine(true);
  } while (token(0) != "FramesPerSecond");
  scene->framesPerSecond = parseNumber(token(1));
  // Key times are divided by the rate.
  if (!(scene->framesPerSecond > 0.0f) || scene->framesPerSecond >= 2147483648.0f)
    formatError("Frames per second out of range: '%s'", token(1).c_str());
  // int() drops the fraction of a rate such as 29.97 in the log only; the stored rate keeps it.
  krv::log("%d frames/second.", int(scene->framesPerSecond));

  while (nextLine(false)) dispatch();
}

void SceneParser::dispatch() {
  // Built-in keywords are tested before the table, so a registered handler under one of these
  // names never runs.
  const std::string& keyword = token(0);
  Scene& s = *scene;
  if (keyword == "AddNullObject") {
    // An added item becomes the current item and clears the camera and light pointers, so later
    // camera or light keywords leave it alone; a null object gets no name.
    currentObject = s.addMesh();
    currentItem = currentObject;
    currentCamera = nullptr;
    currentLight = nullptr;
    krv::log("NULL Object : %s", token(1).c_str());
  } else if (keyword == "ObjectMotion") {
    // Object motion must hold nine channels, read at once from the lines that follow; without a
    // current object the line is dropped and the block's lines pass through dispatch one by one.
    if (currentObject) readMotion(9, *currentObject);
  } else if (keyword == "PivotPosition") {
    // Only objects take a pivot: after AddCamera or AddLight currentObject is null and the line is
    // dropped.
    if (currentObject && currentItem) {
      currentItem->pivot = {parseNumber(token(1)), parseNumber(token(2)), parseNumber(token(3))};
      currentItem->pivotKnown = true;
    }
  } else if (keyword == "AddCamera") {
    currentCamera = s.addCamera();
    currentItem = currentCamera;
    currentObject = nullptr;
    currentLight = nullptr;
    krv::log("Camera found.");
  } else if (keyword == "CameraMotion") {
    if (currentCamera) readMotion(6, *currentCamera);
  } else if (keyword == "ZoomFactor") {
    // The envelope test comes before the camera test, so "ZoomFactor (envelope)" fails even with
    // no current camera.
    if (token(1) == kEnvelopeValue) formatError("ZoomFactor envelopes can't be used!!");
    if (currentCamera) currentCamera->zoomFactor = parseNumber(token(1));
  } else if (keyword == "NearClipDistance") {
    if (currentCamera) currentCamera->nearClip = parseNumber(token(1));
  } else if (keyword == "KV_FarClipDistance") {
    if (currentCamera) currentCamera->farClip = parseNumber(token(1));
  } else if (keyword == "BackdropColor") {
    s.backdropColour.x = parseNumber(token(1));
    s.backdropColour.y = parseNumber(token(2));
    s.backdropColour.z = parseNumber(token(3));
  } else if (keyword == "FogType") {
    // Any nonzero fog type is stored as 1.
    s.fogType = parseInteger(token(1)) != 0 ? 1 : 0;
  } else if (keyword == "FogMinDistance") {
    s.fogMinDistance = parseNumber(token(1));
  } else if (keyword == "FogMaxDistance") {
    s.fogMaxDistance = parseNumber(token(1));
  } else if (keyword == "FogMinAmount") {
    s.fogMinAmount = parseNumber(token(1));
  } else if (keyword == "FogMaxAmount") {
    s.fogMaxAmount = parseNumber(token(1));
  } else if (keyword == "FogColor") {
    s.fogColour.x = parseNumber(token(1));
    s.fogColour.y = parseNumber(token(2));
    s.fogColour.z = parseNumber(token(3));
  } else if (keyword == "BackdropFog") {
    // Copies the backdrop colour as it stands at this line, so a BackdropColor further down does
    // not reach the fog.
    if (parseInteger(token(1)) == 1) s.fogColour = s.backdropColour;
  } else if (Handler handler = findKeyword(keyword)) {
    handler(*this, tokens_, rawTokens_);
  }
}

// --- Motion blocks ------------------------------------------------------------------------

void SceneParser::readMotion(int expectedChannels, Scene::Entity& target) {
  expectLine("NumChannels");
  const int count = parseInteger(token(1));
  // The count must match the caller's exactly: 9 for objects, lights and bones, 6 for cameras, the
  // only counts the converter handles.
  if (count != expectedChannels) formatError("Expected %d channels, found %d channels.", expectedChannels, count);
  for (int channel = 0; channel < count; ++channel) {
    expectLine("Channel");
    const int number = parseInteger(token(1));
    // Channels must come numbered 0, 1, 2 and so on, in order.
    if (number != channel) formatError("Expected channel %d, found channel %d.", channel, number);
    nextLine(true);
    if (token(0) != "{" && token(1) != "Envelope") formatError("Unsupported channel format");
    nextLine(true);
    int keys = parseInteger(token(0));
    if (keys < 0) formatError("Unsupported key count (%s)", token(0).c_str());
    // A count of 0 is read as one key, so one Key line is still required.
    if (keys == 0) keys = 1;

    auto envelope = std::make_unique<Envelope>();
    // Channels numbered from kHeading to kBank are the rotations; their values are scaled by
    // kRadToDeg.
    const bool rotation = channel >= Scene::kHeading && channel <= Scene::kBank;
    // No room is reserved from the count: each key needs a line of its own,
    // so a count larger than the file runs into its end.
    for (int k = 0; k < keys; ++k) {
      nextLine(true);
      if (token(0) != "Key") formatError("Unsupported keyframe format (%s)", token(0).c_str());
      Envelope::Key key;
      key.value = parseNumber(token(1));
      if (rotation) key.value *= kRadToDeg;
      // The file's time is divided by the frame rate and scaled by kBaseFrameRate: a time of 60 at
      // 30 frames per second becomes 2 × kBaseFrameRate.
      key.time = parseNumber(token(2)) * (kBaseFrameRate / scene->framesPerSecond);
      key.shape = parseInteger(token(3));
      // Tension, continuity and bias are kept both by name and as the first three entries of p;
      // the fourth parameter lives only in p. Missing values parse as 0.
      key.tension = key.p[0] = parseNumber(token(4));
      key.continuity = key.p[1] = parseNumber(token(5));
      key.bias = key.p[2] = parseNumber(token(6));
      key.p[3] = parseNumber(token(7));
      // Checked after the rotation and rate scaling, which can carry a finite parsed value to
      // infinity.
      if (!std::isfinite(key.value) || !std::isfinite(key.time)) fail("Number out of range!!");
      envelope->addKey(key);
    }
    nextLine(true);
    if (token(0) != "Behaviors") formatError("Expected 'Behaviors', found '%s'.", token(0).c_str());
    // Both Behaviors values are passed as integers, in file order.
    envelope->setBehaviours(parseInteger(token(1)), parseInteger(token(2)));
    nextLine(true);
    if (token(0) != "}") formatError("Expected '}', found '%s'.", token(0).c_str());
    // An envelope joins the item only after its closing brace; an error earlier leaves the
    // channels read so far on the item.
    target.channels.push_back(std::move(envelope));
  }
}

// --- The keyword table's handlers -------------------------------------------------------

namespace {

using Tokens = SceneParser::Tokens;

// Value `i` of a line, or "".
const std::string& at(const Tokens& tokens, size_t i) {
  // Same rule as SceneParser::token: a missing value reads as "", which parses as 0.
  static const std::string kNone;
  return i < tokens.size() ? tokens[i] : kNone;
}

void loadObjectLayer(SceneParser& p, const Tokens&, const Tokens& raw) {
  p.currentObject = p.scene->addMesh();
  // The raw token keeps spaces in the object's name, with anything after it on the line.
  p.currentObject->name = at(raw, 2);
  p.currentItem = p.currentObject;
  p.currentCamera = nullptr;
  p.currentLight = nullptr;
  krv::log("Object : %s", p.currentObject->name.c_str());
}

void unaffectedByFog(SceneParser& p, const Tokens&, const Tokens&) {
  // Acts on the current item of any kind, including a camera or bone.
  if (p.currentItem) p.currentItem->unaffectedByFog = true;
}

void ambientColor(SceneParser& p, const Tokens& t, const Tokens&) {
  // Missing components parse as 0; the fourth is always 1.
  p.scene->ambientColour = {parseNumber(at(t, 1)), parseNumber(at(t, 2)), parseNumber(at(t, 3)), 1.0f};
}

void ambientIntensity(SceneParser& p, const Tokens& t, const Tokens&) {
  p.scene->ambientIntensity = parseNumber(at(t, 1));
}

void addLight(SceneParser& p, const Tokens&, const Tokens&) {
  // A light becomes the current item and clears the object and camera pointers, leaving the
  // current bone as it was.
  p.currentLight = p.scene->addLight();
  p.currentItem = p.currentLight;
  p.currentObject = nullptr;
  p.currentCamera = nullptr;
  krv::log("Light found.");
}

// Registered so that these lines are known keywords; they change nothing.
void ignored(SceneParser&, const Tokens&, const Tokens&) {}

// The light keywords change nothing before the first "AddLight".
void lightName(SceneParser& p, const Tokens& t, const Tokens&) {
  // The plain token is used, so a name with spaces keeps only its first word.
  if (p.currentLight) p.currentLight->name = at(t, 1);
}

void lightMotion(SceneParser& p, const Tokens&, const Tokens&) {
  // Light motion takes nine channels, like objects and bones.
  if (p.currentLight) p.readMotion(9, *p.currentLight);
}

void lightColor(SceneParser& p, const Tokens& t, const Tokens&) {
  if (p.currentLight) p.currentLight->colour = {parseNumber(at(t, 1)), parseNumber(at(t, 2)), parseNumber(at(t, 3)), 1.0f};
}

void lightIntensity(SceneParser& p, const Tokens& t, const Tokens&) {
  if (p.currentLight) p.currentLight->intensity = parseNumber(at(t, 1));
}

void lightType(SceneParser& p, const Tokens& t, const Tokens&) {
  if (p.currentLight) p.currentLight->type = parseInteger(at(t, 1));
}

void lightFalloffType(SceneParser& p, const Tokens& t, const Tokens&) {
  if (p.currentLight) p.currentLight->falloffType = parseInteger(at(t, 1));
}

void lightRange(SceneParser& p, const Tokens& t, const Tokens&) {
  if (!p.currentLight) return;
  // A value given as an envelope is refused with its own message rather than left to fail as a
  // number.
  if (at(t, 1) == kEnvelopeValue) p.formatError("LightRange envelopes can't be used!!");
  p.currentLight->range = parseNumber(at(t, 1));
}

void lightConeAngle(SceneParser& p, const Tokens& t, const Tokens&) {
  if (!p.currentLight) return;
  if (at(t, 1) == kEnvelopeValue) p.formatError("LightConeAngle envelopes can't be used!!");
  p.currentLight->coneAngle = parseNumber(at(t, 1));
}

void lensFlare(SceneParser& p, const Tokens& t, const Tokens&) {
  // The modeller writes "LensFlare 0" for a light without a flare; only a
  // value other than 0, or none at all, turns the flare on.
  if (p.currentLight) p.currentLight->lensFlare = t.size() < 2 || parseInteger(at(t, 1)) != 0;
}

void flareIntensity(SceneParser& p, const Tokens& t, const Tokens&) {
  if (!p.currentLight) return;
  if (at(t, 1) == kEnvelopeValue) p.formatError("FlareIntensity envelopes can't be used!!");
  p.currentLight->flareIntensity = parseNumber(at(t, 1));
}

void flareDissolve(SceneParser& p, const Tokens& t, const Tokens&) {
  if (!p.currentLight) return;
  if (at(t, 1) == kEnvelopeValue) p.formatError("FlareDissolve envelopes can't be used!!");
  p.currentLight->flareDissolve = parseNumber(at(t, 1));
}

void addBone(SceneParser& p, const Tokens&, const Tokens&) {
  // A bone clears every other current pointer, the light included.
  p.currentBone = p.scene->addBone();
  p.currentItem = p.currentBone;
  p.currentObject = nullptr;
  p.currentCamera = nullptr;
  p.currentLight = nullptr;
}

// The bone keywords act on the current bone while there is a current item.
Scene::Bone* bone(SceneParser& p) { return p.currentItem ? p.currentBone : nullptr; }

void boneName(SceneParser& p, const Tokens&, const Tokens& raw) {
  if (Scene::Bone* b = bone(p)) {
    // The raw token keeps spaces in the bone's name.
    b->name = at(raw, 1);
    krv::log("Bone : %s", b->name.c_str());
  }
}

void boneActive(SceneParser& p, const Tokens& t, const Tokens&) {
  if (Scene::Bone* b = bone(p)) b->active = parseInteger(at(t, 1)) != 0;
}

void boneRestPosition(SceneParser& p, const Tokens& t, const Tokens&) {
  if (Scene::Bone* b = bone(p)) b->restPosition = {parseNumber(at(t, 1)), parseNumber(at(t, 2)), parseNumber(at(t, 3))};
}

void boneRestDirection(SceneParser& p, const Tokens& t, const Tokens&) {
  // The file gives heading, pitch, bank; the rest direction keeps them as
  // (pitch, heading, bank), the order the rotation builders take them in.
  if (Scene::Bone* b = bone(p))
    b->restDirection = {parseNumber(at(t, 2)), parseNumber(at(t, 1)), parseNumber(at(t, 3))};
}

void boneRestLength(SceneParser& p, const Tokens& t, const Tokens&) {
  if (Scene::Bone* b = bone(p)) b->restLength = parseNumber(at(t, 1));
}

void scaleBoneStrength(SceneParser& p, const Tokens& t, const Tokens&) {
  if (Scene::Bone* b = bone(p)) b->scaleStrength = parseInteger(at(t, 1)) != 0;
}

void boneStrength(SceneParser& p, const Tokens& t, const Tokens&) {
  if (Scene::Bone* b = bone(p)) b->strength = parseNumber(at(t, 1));
}

void boneFalloffType(SceneParser& p, const Tokens& t, const Tokens&) {
  // Stored on the scene, not on the current bone, and set even when there is no current item.
  p.scene->boneFalloffType = parseNumber(at(t, 1));
}

void boneLimitedRange(SceneParser& p, const Tokens& t, const Tokens&) {
  if (Scene::Bone* b = bone(p)) b->limitedRange = parseInteger(at(t, 1)) != 0;
}

void boneMinRange(SceneParser& p, const Tokens& t, const Tokens&) {
  if (Scene::Bone* b = bone(p)) b->minRange = parseNumber(at(t, 1));
}

void boneMaxRange(SceneParser& p, const Tokens& t, const Tokens&) {
  if (Scene::Bone* b = bone(p)) b->maxRange = parseNumber(at(t, 1));
}

void boneMotion(SceneParser& p, const Tokens&, const Tokens&) {
  if (Scene::Bone* b = bone(p)) p.readMotion(9, *b);
}

// Item numbers: the parent's kind in the top four bits; for a bone, the
// parent bone in bits 16 to 27 and the object in the low 16 bits, else the
// item's index among its kind in the low 28 bits.
void parentItem(SceneParser& p, const Tokens& t, const Tokens&) {
  if (!p.currentItem) return;
  const uint32_t n = parseHex(at(t, 1));
  p.currentItem->parentKind = int(n >> 28);
  if (p.currentItem->kind == Scene::kBone) {
    // For example "ParentItem 40010003" on a bone gives parent kind 4, parent bone 1 and object 3.
    static_cast<Scene::Bone*>(p.currentItem)->parentBone = int((n >> 16) & 0xFFF);
    p.currentItem->parentIndex = int(n & 0xFFFF);
  } else {
    // For example "ParentItem 10000002" on any other item gives parent kind 1 and index 2.
    p.currentItem->parentIndex = int(n & 0x0FFFFFFF);
  }
}

// Registered once, when the parser is linked in.
[[maybe_unused]] const bool kKeywordsRegistered = [] {
  // Each pair joins a keyword of the scene file to its handler; all share the handler signature,
  // with unused token lists left unnamed.
  const std::pair<const char*, SceneParser::Handler> handlers[] = {
      {"LoadObjectLayer", loadObjectLayer},
      {"UnaffectedByFog", unaffectedByFog},
      {"AmbientColor", ambientColor},
      {"AmbientIntensity", ambientIntensity},
      {"AddLight", addLight},
      {"LightName", lightName},
      {"ShowLight", ignored},
      {"LightMotion", lightMotion},
      {"LightColor", lightColor},
      {"LightIntensity", lightIntensity},
      {"LightType", lightType},
      {"LightFalloffType", lightFalloffType},
      {"LightRange", lightRange},
      {"LightConeAngle", lightConeAngle},
      {"LensFlare", lensFlare},
      {"FlareIntensity", flareIntensity},
      {"FlareDissolve", flareDissolve},
      {"AddBone", addBone},
      {"BoneName", boneName},
      {"ShowBone", ignored},
      {"BoneActive", boneActive},
      {"BoneRestPosition", boneRestPosition},
      {"BoneRestDirection", boneRestDirection},
      {"BoneRestLength", boneRestLength},
      {"ScaleBoneStrength", scaleBoneStrength},
      {"BoneStrength", boneStrength},
      {"BoneFalloffType", boneFalloffType},
      {"BoneLimitedRange", boneLimitedRange},
      {"BoneMinRange", boneMinRange},
      {"BoneMaxRange", boneMaxRange},
      {"BoneMotion", boneMotion},
      {"ParentItem", parentItem},
  };
  // A keyword registered earlier keeps its first handler; the results are ignored. Returning true
  // gives the constant its value, so this lambda runs during static initialisation.
  for (const auto& [keyword, handler] : handlers) SceneParser::registerKeyword(keyword, handler);
  return true;
}();

}  // namespace

}  // namespace LW
