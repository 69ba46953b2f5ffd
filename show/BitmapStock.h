#pragma once
// The stock of show pictures: textures keyed by the picture's file name (or a
// short key), loaded by the script and the timeline's events and released by
// them. Brushes look their texture up by name every frame.
//
// Every loader builds the texture with wrap mode clamp in both directions
// and stores it with add (so a name already present keeps its texture). A
// picture that cannot be read, or colour and alpha pictures of different
// sizes, add nothing: an "Error !! ..." line goes to the log and the loader
// returns null. The loaders need a current OpenGL context.

#include <memory>
#include <string>

#include "render/Image.h"
#include "render/TextureImage.h"
#include "show/ObjectStock.h"

namespace krv {

class BitmapStock : public ObjectStock<TextureImage> {
 public:
  // A 24-bit picture padded with black to powers of two (each side the next
  // power of two, a side that is one already stays), uploaded without
  // mipmaps. The backdrop brushes draw it at one texel per pixel.
  TextureImage* loadBackdrop(const std::string& fileName);
  // An 8-bit picture as an alpha texture, without mipmaps.
  TextureImage* loadAlpha(const std::string& fileName);
  // A 24-bit colour picture and an 8-bit alpha picture of the same size as
  // one 32-bit texture (colour byte order kept), without mipmaps, stored
  // under `key`.
  TextureImage* loadWithAlpha(const std::string& key, const std::string& colourFile,
                              const std::string& alphaFile);
};

// The process-wide stock, alive before the program's entry runs.
BitmapStock& bitmapStock();

// `picture` copied row by row into the top-left corner of a black picture
// whose sides are the next powers of two; the copy keeps the byte order.
// Null when the padded picture would be beyond the engine's picture limits
// (render/Image.h) or `picture` has no pixels.
std::unique_ptr<Image24> padToPowersOfTwo(const Image24& picture);

}  // namespace krv
