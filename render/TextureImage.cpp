// TextureImage: life cycle, sampler state, memory use and the memory report.
#include "render/TextureImage.h"

#include <algorithm>
#include <bit>

#include "core/Log.h"
#include "render/GL.h"
#include "render/RenderStateCache.h"
#include "render/TextureBinding.h"

// The applied values start equal to the requested defaults, so a bind before any upload sends
// nothing; every upload sends all four and records them anyway.
TextureImage::TextureImage()
    : wrapS(GL_REPEAT),
      wrapT(GL_REPEAT),
      magFilter(GL_LINEAR),
      minFilter(GL_LINEAR_MIPMAP_LINEAR),
      appliedWrapS(GL_REPEAT),
      appliedWrapT(GL_REPEAT),
      appliedMagFilter(GL_LINEAR),
      appliedMinFilter(GL_LINEAR_MIPMAP_LINEAR) {}

TextureImage::TextureImage(std::unique_ptr<Image32> image, uint32_t initialFlags) : TextureImage() {
  // TEX_COMPRESS is added whatever the caller passed, before setImage reads the flags during the
  // upload.
  flags = initialFlags | TEX_COMPRESS;
  setImage(std::move(image));
}

TextureImage::TextureImage(std::unique_ptr<Image24> image, uint32_t initialFlags) : TextureImage() {
  flags = initialFlags | TEX_COMPRESS;
  setImage(std::move(image));
}

TextureImage::TextureImage(std::unique_ptr<Image8> image, uint32_t initialFlags) : TextureImage() {
  flags = initialFlags | TEX_COMPRESS;
  setImage(std::move(image));
}

TextureImage::~TextureImage() {
  if (glName != 0) {
    krv::log("delete texture : %d", static_cast<int>(glName));
    deleteTextureName(glName);
    krv::log("  done.");
  }
}

namespace {

uint32_t supportedWrap(uint32_t mode) {
  // Only mirrored repeat is checked; any other mode is kept as given.
  if (mode == GL_MIRRORED_REPEAT_IBM && !has_IBM_texture_mirrored_repeat) return GL_REPEAT;
  return mode;
}

}  // namespace

void TextureImage::setWrapS(uint32_t mode) { wrapS = supportedWrap(mode); }

void TextureImage::setWrapT(uint32_t mode) { wrapT = supportedWrap(mode); }

void TextureImage::bind(int unit) {
  RenderStateCache& cache = *renderStateCache;
  cache.bindTexture(unit, glName);
  // The bind itself always goes through the cache; only a sampler value that differs costs any GL
  // parameter calls.
  const bool changed = magFilter != appliedMagFilter || minFilter != appliedMinFilter ||
                       wrapS != appliedWrapS || wrapT != appliedWrapT;
  if (!changed) return;
  // The cache leaves the active unit alone when the texture was bound on
  // `unit` already; the parameters must reach this unit's texture.
  cache.selectUnit(unit);
  // Sends just the parameters that differ and marks each as applied at once.
  auto send = [](GLenum pname, uint32_t requested, uint32_t& applied) {
    if (requested == applied) return;
    glTexParameteri(GL_TEXTURE_2D, pname, static_cast<GLint>(requested));
    applied = requested;
  };
  send(GL_TEXTURE_MAG_FILTER, magFilter, appliedMagFilter);
  send(GL_TEXTURE_MIN_FILTER, minFilter, appliedMinFilter);
  send(GL_TEXTURE_WRAP_S, wrapS, appliedWrapS);
  send(GL_TEXTURE_WRAP_T, wrapT, appliedWrapT);
}

void TextureImage::memoryUse(size_t& raw, size_t& stored) const {
  raw = 0;
  stored = 0;
  // The first picture present wins, in the order 8-bit, 24-bit, 32-bit, and only its size is used.
  const Image* picture = image8 ? static_cast<const Image*>(image8.get())
                         : image24 ? static_cast<const Image*>(image24.get())
                                   : static_cast<const Image*>(image32.get());
  // Without a texture name or a picture with a size, both results stay 0.
  if (!picture || glName == 0 || picture->width < 1 || picture->height < 1) return;

  const uint32_t width = static_cast<uint32_t>(picture->width);
  const uint32_t height = static_cast<uint32_t>(picture->height);
  // Full chain length: a 256x64 picture gives bit widths 9 and 7, so 9 levels, down to 1x1.
  const int levels = (flags & TEX_NO_MIPMAPS)
                         ? 1
                         : std::max(std::bit_width(width), std::bit_width(height));  // floor(log2) + 1
  // The same test the upload uses, so compressed sizes are asked for only where the upload could
  // have compressed.
  const bool compressed = (flags & TEX_COMPRESS) && has_ARB_texture_compression;

  // Level queries need the texture bound; the scoped binding puts the caller's binding back
  // afterwards without touching the cache.
  ScopedTextureBinding binding;
  binding.bind(glName);
  size_t compressedTotal = 0;  // bytes
  for (int level = 0; level < levels; ++level) {
    auto levelValue = [level](GLenum pname) {
      GLint value = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &value);
      return value > 0 ? static_cast<size_t>(value) : size_t{0};
    };
    // Asking for the compressed size of a level the driver did not
    // compress is a GL error; ask only for compressed ones.
    if (compressed && levelValue(GL_TEXTURE_COMPRESSED_ARB) != 0)
      compressedTotal += levelValue(GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB);
    // The component bit depths the driver reports give the texel size it actually chose: an
    // uncompressed RGBA8 level gives 8+8+8+8 = 32 bits, which is 4 bytes.
    const size_t bits = levelValue(GL_TEXTURE_RED_SIZE) + levelValue(GL_TEXTURE_GREEN_SIZE) +
                        levelValue(GL_TEXTURE_BLUE_SIZE) + levelValue(GL_TEXTURE_ALPHA_SIZE) +
                        levelValue(GL_TEXTURE_LUMINANCE_SIZE);
    // Rounded up to whole bytes, so a 5-6-5 texel of 16 bits counts 2.
    const size_t texelBytes = (bits + 7) / 8;
    // Each level halves, never below 1: at level 8 of a 256x64 picture, 64 >> 8 is 0, so the level
    // counts as 1 high.
    const size_t levelWidth = std::max<size_t>(1, width >> level);
    const size_t levelHeight = std::max<size_t>(1, height >> level);
    raw += levelWidth * levelHeight * texelBytes;
  }
  // When no level reported compression, the stored size equals the raw size.
  stored = compressedTotal != 0 ? compressedTotal : raw;
}

void reportTextureMemory(std::span<const TextureImage* const> textures) {
  krv::log("*** RAM used for textures : ");
  krv::LogScope indented;
  double rawTotal = 0.0;     // bytes
  double storedTotal = 0.0;  // bytes
  for (const TextureImage* texture : textures) {
    // Null entries are skipped.
    if (!texture) continue;
    size_t raw = 0, stored = 0;
    texture->memoryUse(raw, stored);
    krv::log("%s : (%dKb => %dKb)", texture->name.c_str(), static_cast<int>(raw / 1024),
             static_cast<int>(stored / 1024));
    // The totals are summed as doubles, so only the per-texture kilobytes go through int.
    rawTotal += static_cast<double>(raw);
    storedTotal += static_cast<double>(stored);
  }
  constexpr double kMegabyte = 1024.0 * 1024.0;  // bytes
  // Nothing measured compresses nothing: 100 %, rather than 0 / 0.
  const double ratio = rawTotal > 0.0 ? storedTotal / rawTotal * 100.0 : 100.0;
  // The ratio is the stored size as a percentage of the raw size: 30 MB stored over 120 MB raw
  // prints 25.0 %.
  krv::log("total RAM used : %.1fMb (raw size : %.1fMb, compression ratio : %.1f%%)",
           storedTotal / kMegabyte, rawTotal / kMegabyte, ratio);
}
