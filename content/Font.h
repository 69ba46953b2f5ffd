#pragma once
// Text drawn through FreeType from the DejaVu faces installed on the system.

#include <memory>
#include <string>
#include <string_view>

#include "content/Canvas.h"

namespace content {

// Where the DejaVu TrueType faces live, and the faces the pictures use.
extern const char* const kFontDirectory;
constexpr const char* kSerifBold = "DejaVuSerif-Bold.ttf";
constexpr const char* kSerif = "DejaVuSerif.ttf";
constexpr const char* kSans = "DejaVuSans.ttf";
constexpr const char* kSansBold = "DejaVuSans-Bold.ttf";
constexpr const char* kSansLight = "DejaVuSans-ExtraLight.ttf";

class Font {
 public:
  // Opens a face of kFontDirectory by file name; throws when it cannot.
  explicit Font(const std::string& fileName);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Width in pixels of the text at the given size (pixels per em), with
  // 'tracking' extra pixels between letters.
  float measure(std::string_view text, float pixelSize, float tracking = 0.0f) const;
  // Draws the text with its baseline starting at (x, y); returns its width.
  float draw(Canvas& canvas, std::string_view text, float x, float y, float pixelSize, const Rgba& colour,
             float tracking = 0.0f) const;
  // Draws the text centred horizontally on x.
  void drawCentred(Canvas& canvas, std::string_view text, float x, float y, float pixelSize, const Rgba& colour,
                   float tracking = 0.0f) const;

 private:
  struct Face;
  std::unique_ptr<Face> face_;  // owned FreeType library and face
};

}  // namespace content
