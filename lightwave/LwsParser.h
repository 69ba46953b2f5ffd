#pragma once
// The LightWave scene parser: a "LWSC" version 3 text file into an
// LW::Scene (lightwave/LwsScene.h). Lines are cut at spaces into tokens;
// the first token picks a handler, first among the built-in keywords, then
// in a process-wide keyword table. Motion channels become Envelopes with
// rotations in degrees (as LightWave turns: heading +Z towards +X, pitch +Z
// towards -Y, bank +X towards +Y) and key times rescaled to
// 30 frames per second.
//
// Errors: format errors (a missing header line, a motion block that does
// not match, a line longer than the line buffer, a frame rate of 0 or less,
// a file longer than kLargestSceneFile)
// are logged as they stand and throw true; number errors ("Too many
// decimalsigns!!", "Illegal ASCII-char in number field!!", "Wrong hex
// number!", "Number out of range!!") are logged as "Error !! ..." and throw
// false, like the object reader's. The scene may then hold part of the
// file; the caller discards it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lightwave/LwsScene.h"

namespace LW {

// The longest scene file the parser reads; a longer one (or one that never
// ends, like a pipe or a device) is a format error.
inline constexpr size_t kLargestSceneFile = size_t(64) << 20;  // bytes

// A number of the file: optional "-", digits, one "." or "," and fraction
// digits, optional "e" or "e-" and exponent digits. Nothing else ("+"
// included) is accepted. A result that is not a finite float is refused.
float parseNumber(const std::string& text);
// parseNumber truncated toward zero; refused beyond 32-bit integers.
int parseInteger(const std::string& text);
// Hexadecimal digits (either case) into 32 bits.
uint32_t parseHex(const std::string& text);

class SceneParser {
 public:
  using Tokens = std::vector<std::string>;
  // A keyword's handler: the parser, the tokens of the line and, for each
  // token, the rest of the line from it on (names with spaces).
  using Handler = void (*)(SceneParser& parser, const Tokens& tokens, const Tokens& rawTokens);

  // The line buffer: longer lines are refused.
  static constexpr size_t kLineLimit = 4096;  // characters, line feed included
  // The frame rate key times are rescaled to.
  static constexpr float kBaseFrameRate = 30.0f;  // frames per second
  // Radians to degrees, for rotation keys.
  static constexpr float kRadToDeg = 57.295776f;

  // Parses the file `fileName`, opened through the scene's search
  // directories, into `scene`.
  void parse(Scene& scene, const std::string& fileName);
  // Parses `text` (a whole file) into `scene`; `fileName` names it in the log.
  void parseText(Scene& scene, const std::string& text, const std::string& fileName);

  // Adds `keyword` to the process-wide table (the first registration of a
  // keyword wins). Returns true when it was added.
  static bool registerKeyword(const std::string& keyword, Handler handler);
  // The handler of `keyword`, or null.
  static Handler findKeyword(const std::string& keyword);

  // Reads a motion block of `expectedChannels` channels into `target`.
  void readMotion(int expectedChannels, Scene::Entity& target);
  // Logs the message and throws true.
  [[noreturn]] void formatError(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The value token `i` of the current line, or "" when the line has fewer.
  const std::string& token(size_t i) const;

  // The scene being filled and the current items (each null when absent).
  Scene* scene = nullptr;                       // not owned
  Scene::Entity* currentItem = nullptr;         // not owned: the scene's
  Scene::Mesh* currentObject = nullptr;         // not owned: the scene's
  Scene::Camera* currentCamera = nullptr;       // not owned: the scene's
  Scene::Light* currentLight = nullptr;         // not owned: the scene's
  Scene::Bone* currentBone = nullptr;           // not owned: the scene's

 private:
  // The next line that is not empty, cut into tokens. At the end of the
  // text: false, or, when `required`, the error "Unexpected end of file.".
  bool nextLine(bool required);
  // Runs the built-in keyword or the table's handler of the current line.
  void dispatch();
  // A line starting with `keyword`, else "Incoherency, expecting ...".
  void expectLine(const char* keyword);

  const std::string* text_ = nullptr;  // not owned: the file's text
  size_t position_ = 0;                // bytes into the text
  size_t lineNumber_ = 0;              // of the current line, from 1
  std::string fileName_;
  std::string line_;                   // the current line, without its line feed
  Tokens tokens_;
  Tokens rawTokens_;
};

}  // namespace LW
