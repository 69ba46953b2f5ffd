/*
 * Wraps one FreeType library and one face for each Font, opened by file name from kFontDirectory.
 * measure and draw walk the text the same way: each byte becomes a glyph, is kerned against the
 * previous glyph, and adds its advance, with tracking between letters. Because the two agree,
 * drawCentred can shift the text by half the measured width and land exactly on centre. Each call
 * sets the face's pixel size first, because the face holds one size at a time.
 */
#include "content/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace content {

#ifdef KRV_FONT_DIR
// A build can set KRV_FONT_DIR to use another folder than the system DejaVu one.
const char* const kFontDirectory = KRV_FONT_DIR;
#else
const char* const kFontDirectory = "/usr/share/fonts/truetype/dejavu";
#endif

namespace {

constexpr float kFixed26_6 = 64.0f;  // FreeType's 26.6 fixed-point scale
constexpr float kByteMax = 255.0f;

}  // namespace

struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    // The face is released before the library that created it.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

Font::Font(const std::string& fileName) : face_(std::make_unique<Face>()) {
  const std::string path = std::string(kFontDirectory) + "/" + fileName;
  if (FT_Init_FreeType(&face_->library) != 0) throw std::runtime_error("FreeType could not start");
  // If this throws, the already constructed face_ is destroyed as the exception leaves the
  // constructor, and its destructor shuts the library down.
  if (FT_New_Face(face_->library, path.c_str(), 0, &face_->face) != 0)
    throw std::runtime_error("cannot open the font " + path);
}

Font::~Font() = default;

float Font::measure(std::string_view text, float pixelSize, float tracking) const {
  // The size is rounded to whole pixels, so 15.6 becomes 16.
  FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(std::lround(pixelSize)));
  float width = 0.0f;
  FT_UInt previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Each byte is looked up as a character code from 0 to 255, so a multi-byte UTF-8 character
    // becomes several glyphs.
    const FT_UInt glyph = FT_Get_Char_Index(face_->face, static_cast<unsigned char>(text[i]));
    if (previous != 0 && FT_HAS_KERNING(face_->face)) {
      FT_Vector kern;
      FT_Get_Kerning(face_->face, previous, glyph, FT_KERNING_DEFAULT, &kern);
      // Kerning is in 26.6 fixed point: -128 means -2 pixels.
      width += static_cast<float>(kern.x) / kFixed26_6;
    }
    // A glyph that fails to load adds no width and does not become 'previous', so the next glyph
    // is kerned against the last one that loaded.
    if (FT_Load_Glyph(face_->face, glyph, FT_LOAD_DEFAULT) != 0) continue;
    width += static_cast<float>(face_->face->glyph->advance.x) / kFixed26_6;
    // Tracking goes only between letters: "AB" with tracking 2 gains 2 pixels, not 4.
    if (i + 1 < text.size()) width += tracking;
    previous = glyph;
  }
  return width;
}

float Font::draw(Canvas& canvas, std::string_view text, float x, float y, float pixelSize, const Rgba& colour,
                 float tracking) const {
  FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(std::lround(pixelSize)));
  const float startX = x;
  FT_UInt previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const FT_UInt glyph = FT_Get_Char_Index(face_->face, static_cast<unsigned char>(text[i]));
    if (previous != 0 && FT_HAS_KERNING(face_->face)) {
      FT_Vector kern;
      FT_Get_Kerning(face_->face, previous, glyph, FT_KERNING_DEFAULT, &kern);
      x += static_cast<float>(kern.x) / kFixed26_6;
    }
    if (FT_Load_Glyph(face_->face, glyph, FT_LOAD_DEFAULT) != 0) continue;
    if (FT_Render_Glyph(face_->face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_GlyphSlot slot = face_->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int left = static_cast<int>(std::lround(x)) + slot->bitmap_left;
    // bitmap_top is measured upwards from the baseline, so it is subtracted to find the bitmap's
    // top row in y-down canvas coordinates.
    const int top = static_cast<int>(std::lround(y)) - slot->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        // Rows are stepped by pitch, which can be larger than the width because of row padding.
        const unsigned char v = bm.buffer[static_cast<int>(row) * bm.pitch + static_cast<int>(col)];
        if (v != 0)
          canvas.blend(left + static_cast<int>(col), top + static_cast<int>(row), colour,
                       static_cast<float>(v) / kByteMax);
      }
    x += static_cast<float>(slot->advance.x) / kFixed26_6;
    if (i + 1 < text.size()) x += tracking;
    previous = glyph;
  }
  // The returned advance includes kerning and tracking, so it agrees with measure.
  return x - startX;
}

void Font::drawCentred(Canvas& canvas, std::string_view text, float x, float y, float pixelSize, const Rgba& colour,
                       float tracking) const {
  draw(canvas, text, x - measure(text, pixelSize, tracking) * 0.5f, y, pixelSize, colour, tracking);
}

}  // namespace content
