#include "show/BitmapStock.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/Log.h"
#include "render/GL.h"
#include "render/ImageLoad.h"

namespace krv {
namespace {

// The side, in pixels, a backdrop picture side is padded to. Sides come from
// a loaded picture, so they are within 1..kMaxImageSide.
int32_t paddedSide(int32_t side) {
  return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(side)));
}

// The stock's pictures are always drawn face-on to the screen, where
// anisotropic filtering has nothing to do; some drivers (Mesa's llvmpipe)
// filter a magnified anisotropic texture with a wider footprint, which blurs
// a backdrop meant to show at one texel per pixel.
constexpr float kNoAnisotropy = 1.0f;  // maximum anisotropy

// A texture with the stock's sampler state and exactly `flags`, then the
// picture uploaded. The texture's own picture constructors add TEX_COMPRESS,
// which the stock's textures must not have: they are built up step by step.
template <class Picture>
std::unique_ptr<TextureImage> makeTexture(std::unique_ptr<Picture> picture, uint32_t flags) {
  auto texture = std::make_unique<TextureImage>();
  texture->flags = flags;
  texture->anisotropy = kNoAnisotropy;
  texture->setWrapS(GL_CLAMP);
  texture->setWrapT(GL_CLAMP);
  texture->setImage(std::move(picture));
  return texture;
}

TextureImage* store(BitmapStock& stock, const std::string& name, std::unique_ptr<TextureImage> texture) {
  if (texture->glName == 0) {
    log("Error !! the picture %s could not be made a texture", name.c_str());
    return nullptr;
  }
  return stock.add(name, texture.release());
}

}  // namespace

std::unique_ptr<Image24> padToPowersOfTwo(const Image24& picture) {
  if (!picture.pixels || picture.width < 1 || picture.height < 1) return nullptr;
  const int32_t width = paddedSide(picture.width);
  const int32_t height = paddedSide(picture.height);
  if (!imageSizeAcceptable(width, height)) return nullptr;
  auto padded = std::make_unique<Image24>(width, height, picture.bgrOrder);  // zeroed: black
  const size_t sourceRow = static_cast<size_t>(picture.width) * Image24::kBytesPerPixel;  // bytes
  const size_t paddedRow = static_cast<size_t>(width) * Image24::kBytesPerPixel;          // bytes
  for (int32_t y = 0; y < picture.height; ++y) {
    std::memcpy(padded->pixels.get() + static_cast<size_t>(y) * paddedRow,
                picture.pixels.get() + static_cast<size_t>(y) * sourceRow, sourceRow);
  }
  return padded;
}

TextureImage* BitmapStock::loadBackdrop(const std::string& fileName) {
  Image24 picture(0, 0, 1);
  if (!loadImage(picture, fileName)) {
    log("Error !! the picture %s cannot be read", fileName.c_str());
    return nullptr;
  }
  std::unique_ptr<Image24> padded = padToPowersOfTwo(picture);
  if (!padded) {
    log("Error !! the picture %s (%dx%d) is too large once padded to powers of two", fileName.c_str(),
        picture.width, picture.height);
    return nullptr;
  }
  return store(*this, fileName, makeTexture(std::move(padded), TEX_NO_MIPMAPS));
}

TextureImage* BitmapStock::loadAlpha(const std::string& fileName) {
  auto picture = std::make_unique<Image8>(0, 0);
  if (!loadImage(*picture, fileName)) {
    log("Error !! the alpha picture %s cannot be read", fileName.c_str());
    return nullptr;
  }
  return store(*this, fileName, makeTexture(std::move(picture), TEX_NO_MIPMAPS | TEX_ALPHA));
}

TextureImage* BitmapStock::loadWithAlpha(const std::string& key, const std::string& colourFile,
                                         const std::string& alphaFile) {
  Image24 colour(0, 0, 1);
  if (!loadImage(colour, colourFile)) {
    log("Error !! the picture %s cannot be read", colourFile.c_str());
    return nullptr;
  }
  Image8 alpha(0, 0);
  if (!loadImage(alpha, alphaFile)) {
    log("Error !! the alpha picture %s cannot be read", alphaFile.c_str());
    return nullptr;
  }
  if (colour.width != alpha.width || colour.height != alpha.height) {
    log("Error !! the picture %s (%dx%d) and its alpha picture %s (%dx%d) differ in size", colourFile.c_str(),
        colour.width, colour.height, alphaFile.c_str(), alpha.width, alpha.height);
    return nullptr;
  }
  std::unique_ptr<Image32> combined = combineColourAlpha(colour, alpha);
  if (!combined) {
    log("Error !! the pictures %s and %s cannot be combined", colourFile.c_str(), alphaFile.c_str());
    return nullptr;
  }
  return store(*this, key, makeTexture(std::move(combined), TEX_NO_MIPMAPS));
}

BitmapStock& bitmapStock() {
  static BitmapStock stock;
  return stock;
}

}  // namespace krv
