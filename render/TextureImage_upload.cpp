// TextureImage: turning pictures into OpenGL textures.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Errors.h"
#include "core/Log.h"
#include "render/GL.h"
#include "render/NormalMap.h"
#include "render/TextureBinding.h"
#include "render/TextureImage.h"
#include "render/TextureSize.h"

namespace {

bool uploadable(const Image& image) {
  return image.pixels != nullptr && image.width >= 1 && image.height >= 1;
}

// Level 0, then the rest of the mipmap chain as the flags and the driver
// allow: the base level only, the driver's own mipmap generation, or GLU.
// Returns whether the minifying filter must become GL_LINEAR.
bool uploadWithMipmaps(uint32_t flags, GLint internalFormat, GLsizei width, GLsizei height,
                       GLenum format, const void* pixels) {
  if (flags & TEX_NO_MIPMAPS) {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    return true;
  }
  if (has_SGIS_generate_mipmap) {
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, 0);
    return false;
  }
  const GLint status = gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format,
                                         GL_UNSIGNED_BYTE, pixels);
  if (status != 0) krv::log("texture upload : gluBuild2DMipmaps failed (%d)", static_cast<int>(status));
  return false;
}

void swapBlueAndRed(std::vector<uint8_t>& texels) {
  for (size_t i = 0; i + 3 < texels.size(); i += 4) std::swap(texels[i], texels[i + 2]);
}

}  // namespace

void TextureImage::beginUpload() {
  KRV_ASSERT(glGenTextures != nullptr);  // needs a bound, current OpenGL
  GLuint names[1] = {0};
  glGenTextures(1, names);
  glName = names[0];
}

template <typename ColourImage>
void TextureImage::setColourImage(std::unique_ptr<ColourImage>& slot, std::unique_ptr<ColourImage> image,
                                  bool withAlpha) {
  slot = std::move(image);
  if (!slot || !uploadable(*slot)) {
    if (slot) krv::log("texture upload : a %d-bit picture without pixels is not uploaded", withAlpha ? 32 : 24);
    return;
  }
  if (slot->bgrOrder == 1 && !has_EXT_bgra) swapRedBlue(*slot);
  uploadColour(*slot, slot->bgrOrder, withAlpha);
}

void TextureImage::setImage(std::unique_ptr<Image32> image) { setColourImage(image32, std::move(image), true); }

void TextureImage::setImage(std::unique_ptr<Image24> image) { setColourImage(image24, std::move(image), false); }

void TextureImage::setImage(std::unique_ptr<Image8> image) {
  image8 = std::move(image);
  if (!image8 || !uploadable(*image8)) {
    if (image8) krv::log("texture upload : an 8-bit picture without pixels is not uploaded");
    return;
  }
  uploadLuminance(*image8);
}

void TextureImage::uploadColour(Image& image, int32_t& bgrOrder, bool withAlpha) {
  ScopedTextureBinding binding;
  binding.deleteTexture(glName);
  glName = 0;
  beginUpload();
  binding.bind(glName);
  // Picture rows are not padded to 4 bytes; neither GL nor GLU may read
  // (or write) them as if they were.
  ScopedByteAlignment byteRows;

  const bool compress = (flags & TEX_COMPRESS) && has_ARB_texture_compression;
  const GLint internalFormat = withAlpha ? (compress ? GL_COMPRESSED_RGBA_ARB : GL_RGBA)
                                         : (compress ? GL_COMPRESSED_RGB_ARB : GL_RGB);
  GLint maxTextureSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  const TextureSize size = textureSizeFor(image.width, image.height, maxTextureSize);

  // A blue-first picture reaching here means the driver takes blue first
  // (otherwise setImage swapped it already).
  const GLenum rgbFormat = withAlpha ? GL_RGBA : GL_RGB;
  const GLenum format = bgrOrder == 1 ? (withAlpha ? GL_BGRA_EXT : GL_BGR_EXT) : rgbFormat;

  if (size.rescale) {
    const size_t bytesPerPixel = withAlpha ? 4 : 3;
    auto scaled = std::make_unique<uint8_t[]>(static_cast<size_t>(size.width) *
                                              static_cast<size_t>(size.height) * bytesPerPixel);
    const GLint status = gluScaleImage(rgbFormat, image.width, image.height, GL_UNSIGNED_BYTE,
                                       image.pixels.get(), size.width, size.height, GL_UNSIGNED_BYTE,
                                       scaled.get());
    if (status == 0) {
      image.width = size.width;
      image.height = size.height;
      image.pixels = std::move(scaled);
    } else {
      krv::log("texture upload : gluScaleImage failed (%d)", static_cast<int>(status));
    }
  }

  if (uploadWithMipmaps(flags, internalFormat, image.width, image.height, format, image.pixels.get()))
    minFilter = GL_LINEAR;
  sendSamplerState();
  hasAlpha = withAlpha ? 1 : 0;
  // A picture from a file can be read again from it; one built in memory
  // cannot, and keeps its pixels.
  if (!image.path.empty()) image.releasePixels();
}

void TextureImage::uploadLuminance(Image8& image) {
  ScopedTextureBinding binding;
  binding.deleteTexture(glName);
  glName = 0;
  beginUpload();
  binding.bind(glName);
  ScopedByteAlignment byteRows;

  if (flags & TEX_NORMAL_MAP) {
    int32_t width = image.width;
    int32_t height = image.height;
    std::vector<uint8_t> level = normalMapFromHeights(image.pixels.get(), width, height);
    // The texels are blue first; a driver that cannot take that gets a
    // red-first copy of each level.
    const bool blueFirst = has_EXT_bgra != 0;
    const GLenum format = blueFirst ? GL_BGRA_EXT : GL_RGBA;
    auto upload = [&](GLint index, const std::vector<uint8_t>& texels) {
      if (blueFirst) {
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE,
                     texels.data());
        return;
      }
      std::vector<uint8_t> redFirst = texels;
      swapBlueAndRed(redFirst);
      glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE,
                   redFirst.data());
    };
    GLint index = 0;
    upload(index, level);
    while (width > 1 || height > 1) {
      level = nextNormalMapLevel(level.data(), width, height);
      width = std::max(1, width / 2);
      height = std::max(1, height / 2);
      upload(++index, level);
    }
    magFilter = GL_LINEAR;
    minFilter = GL_NEAREST_MIPMAP_NEAREST;
    hasAlpha = 0;
  } else {
    const bool alpha = (flags & TEX_ALPHA) != 0;
    const bool compress = (flags & TEX_COMPRESS) && has_ARB_texture_compression;
    const GLenum format = alpha ? GL_ALPHA : GL_LUMINANCE;
    const GLint internalFormat =
        compress ? (alpha ? GL_COMPRESSED_ALPHA_ARB : GL_COMPRESSED_LUMINANCE_ARB) : format;
    if (uploadWithMipmaps(flags, internalFormat, image.width, image.height, format, image.pixels.get()))
      minFilter = GL_LINEAR;
    hasAlpha = alpha ? 1 : 0;
  }
  sendSamplerState();
  // As for colour pictures: only a picture that can be read again from its
  // file gives its pixels up, so that one built in memory can still be stored.
  if (!image.path.empty()) image.releasePixels();
}

void TextureImage::sendSamplerState() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
  if (has_EXT_texture_filter_anisotropic)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  appliedMagFilter = magFilter;
  appliedMinFilter = minFilter;
  appliedWrapS = wrapS;
  appliedWrapT = wrapT;
}
