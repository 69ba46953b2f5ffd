#pragma once
// What the picture and rectangle brushes share: their channel meanings, the
// lookup of their texture in the bitmap stock, screen-unit drawing (-1 to 1
// from left to right and from bottom to top) and the frame state they start
// from and leave.
//
// Every brush starts from the frame state (render/FrameState.h) and leaves
// it so. Blend, alpha and stencil functions are not part of it: they only
// count while their test is on, and every brush that switches one on sets
// its function first.

#include <string>

#include "render/FrameState.h"
#include "render/GL.h"

class TextureImage;

namespace krv {

// Channel numbers of the picture and rectangle brushes.
enum BrushChannel : int {
  kChannelX = 0,       // screen units
  kChannelY = 1,       // screen units
  kChannelWidth = 2,   // screen units
  kChannelHeight = 3,  // screen units
  kChannelRed = 4,     // 0 to 1
  kChannelGreen = 5,   // 0 to 1
  kChannelBlue = 6,    // 0 to 1
  kChannelAlpha = 7,   // 0 to 1
};

// A texture of the bitmap stock, ready to draw.
struct BrushPicture {
  TextureImage* texture = nullptr;  // not owned: the bitmap stock's
  float width = 0.0f;               // pixels
  float height = 0.0f;              // pixels
  bool hasAlpha = false;
};

// Looks `name` up in the bitmap stock. False when it is absent or holds no
// uploaded picture: the brush then draws nothing. The first such miss of a
// brush (its `reported` flag still false) is logged, and the flag set, so a
// missing picture is told once, not every frame.
bool findPicture(const std::string& name, BrushPicture& picture, bool& reported);

// A picture's width or height in pixels as screen units, at one picture
// pixel per screen pixel.
float pixelsToScreenWidth(float pixels);
float pixelsToScreenHeight(float pixels);

// Projection and model-view to identity (through the render state cache's
// matrix mode), so that vertices are given in screen units.
void useScreenUnits();

// 2D texturing on for texture unit 0 only, with `texture` bound there.
void beginTexturing(TextureImage& texture);
// 2D texturing off on every unit.
void endTexturing();

// The opening steps every picture brush shares: its picture from the bitmap
// stock (as findPicture: a missing one is reported once, and the brush then
// draws nothing: false), screen units, and 2D texturing on unit 0 with the
// picture bound. `wrapT`, when not 0, becomes the picture's vertical wrap
// mode before it is bound.
bool beginPictureBrush(const std::string& name, bool& reported, BrushPicture& picture, GLenum wrapT = 0);
// The closing step after a successful beginPictureBrush: texturing off.
void endPictureBrush();

// Blending of a translucent draw (source alpha over what is drawn), on when
// `translucent`; endTranslucent takes the same flag and switches it off.
void beginTranslucent(bool translucent);
void endTranslucent(bool translucent);

// A rectangle in screen units.
struct ScreenRect {
  float left, bottom, right, top;
};
// The texture coordinates at the rectangle's top-left (s0, t0) and
// bottom-right (s1, t1) corners: the picture's first row is at the top.
struct TextureRect {
  float s0, t0, s1, t1;
};

// One four-vertex quad with the current colour, corners bottom-left,
// top-left, top-right, bottom-right (clockwise on screen, so front-facing in
// the frame state).
void drawQuad(const ScreenRect& rect, const TextureRect& texture);
void drawQuad(const ScreenRect& rect);

// The whole screen covered by `picture` at one texel per pixel, its top-left
// corner at the screen's top-left corner (the backdrop and frontdrop quad).
void drawFullScreenPicture(const BrushPicture& picture);

}  // namespace krv
