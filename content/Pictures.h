#pragma once
// The show's pictures, painted by code. Sizes follow how the engine uses
// them: full-screen backdrops are 800 x 600 (the loader pads them to powers
// of two and shows them at one texel per pixel); every picture drawn at its
// own size or stretched is already a power of two on each side, since 8-bit
// pictures are uploaded as they are and colour pictures would be rescaled.

#include "content/Canvas.h"

namespace content {

constexpr int kScreenWidth = 800;   // pixels, the show's render size
constexpr int kScreenHeight = 600;  // pixels
constexpr int kFilmStripWidth = 32;    // pixels
constexpr int kFilmStripHeight = 512;  // pixels
constexpr int kShipSize = 512;         // pixels, square
constexpr int kGreetingsSize = 512;    // pixels, square
constexpr int kSkylineWidth = 1024;    // pixels
constexpr int kSkylineHeight = 256;    // pixels
constexpr int kFlareSize = 128;        // pixels, square, every flare picture but the glow
constexpr int kGlowSize = 256;         // pixels, square

// Full-screen colour backdrops.
Canvas paintLoadingScreen();
Canvas paintTitle();
Canvas paintSkyBackdrop();
Canvas paintEndPicture();
// The frame for the darkening brush: white where the frame turns black, black
// where the picture stays as it is.
Canvas paintFrontdrop();

// The three film strips (variant 0, 1 or 2), white where the film is opaque.
Canvas paintFilmStrip(int variant);

// The sailing ship, as a colour picture and its alpha picture.
struct ShipPictures {
  Canvas colour;
  Canvas alpha;
};
ShipPictures paintShip();

// The greetings text, white on black, used as an alpha picture.
Canvas paintGreetings();
// The city skyline silhouette, white city on black sky, used as a stencil.
Canvas paintSkyline();

// The five lens-flare elements, white on black.
enum class FlareShape { Glow, EvenDisc, BrightDisc, DimDisc, Ring };
Canvas paintFlare(FlareShape shape);

}  // namespace content

namespace content {

// Textures of the scene files, square and a power of two on each side.
constexpr int kSceneTextureSize = 256;  // pixels
// The prayer hall's carpet: rows of prayer rugs, one rug per repeat.
Canvas paintCarpet();
// The glazed tiles of the hall's wall band: an eight-pointed star pattern.
Canvas paintZellige();
// A facade of the night city: lit and dark windows on dark stone.
Canvas paintNightFacade();
// The finale's sea floor chart: a compass grid on deep blue.
Canvas paintChartGrid();

}  // namespace content
