#pragma once
// An OpenGL 2D texture made from one picture, with its requested and applied
// sampler state, and its stored form in scene files.
//
// A texture is uploaded as soon as a picture is given to it (constructor or
// setImage), on whichever thread has a current context: the main one or the
// background loader with its shared context. Colour pictures are brought to
// the texture size rule of render/TextureSize.h; 8-bit pictures become
// luminance, alpha or (as a height field) a normal map.
//
// Files: TextureImage.cpp (life cycle, sampler state, memory use and the
// report), TextureImage_upload.cpp (uploads), TextureImage_store.cpp (the
// stored record).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "persistence/persistent.h"
#include "render/Image.h"

// Texture flags.
// Upload with a compressed internal format when the driver can.
inline constexpr uint32_t TEX_COMPRESS = 1;
// Base level only; the minifying filter becomes GL_LINEAR.
inline constexpr uint32_t TEX_NO_MIPMAPS = 2;
// An 8-bit picture is alpha, not luminance.
inline constexpr uint32_t TEX_ALPHA = 4;
// An 8-bit picture is a height field turned into a normal map.
inline constexpr uint32_t TEX_NORMAL_MAP = 8;

class TextureImage : public persistent {
 public:
  // The stored record: sampler state, anisotropy, flags, then each picture
  // as raw pixels or as the bytes of the file it came from. Reading uploads
  // each picture read.
  void serialize(persistent_store& store, bool writing) override;

  // No picture, default sampler state.
  TextureImage();
  // Takes the picture, stores `initialFlags` with TEX_COMPRESS added and
  // uploads at once (a current context is required).
  TextureImage(std::unique_ptr<Image32> image, uint32_t initialFlags);
  TextureImage(std::unique_ptr<Image24> image, uint32_t initialFlags);
  TextureImage(std::unique_ptr<Image8> image, uint32_t initialFlags);
  // Deletes the texture (logged) and the pictures.
  ~TextureImage() override;
  TextureImage(const TextureImage&) = delete;
  TextureImage& operator=(const TextureImage&) = delete;

  // Takes the picture (the one of the same kind held before is destroyed)
  // and uploads it, replacing the previous texture. Needs a current context.
  // A picture without pixels or without size is kept but not uploaded.
  void setImage(std::unique_ptr<Image32> image);
  void setImage(std::unique_ptr<Image24> image);
  void setImage(std::unique_ptr<Image8> image);

  // Requested wrap modes, sent at the next upload or bind. A mirrored repeat
  // the driver does not offer becomes GL_REPEAT.
  void setWrapS(uint32_t mode);
  void setWrapT(uint32_t mode);

  // Makes the texture current on texture unit `unit` through the render
  // state cache and sends the sampler values that changed since they were
  // last sent. Main thread only.
  void bind(int unit);

  // Texture memory: `raw` as if uncompressed, `stored` as the driver keeps
  // it (compressed size, or raw when not compressed).
  void memoryUse(size_t& raw, size_t& stored) const;  // bytes

  std::unique_ptr<Image32> image32;  // owned, optional
  std::unique_ptr<Image24> image24;  // owned, optional
  std::unique_ptr<Image8> image8;    // owned, optional
  std::string name;                  // as the scene lists it; not stored
  uint8_t hasAlpha = 0;              // set by the upload
  float anisotropy = 2.0f;           // maximum anisotropy, when the driver filters so
  uint32_t flags = 0;                // TEX_* bits
  uint32_t glName = 0;               // the OpenGL texture name; 0 when none

  // Requested sampler state (GL enumerants).
  uint32_t wrapS;
  uint32_t wrapT;
  uint32_t magFilter;
  uint32_t minFilter;
  // The same values as last sent to OpenGL.
  uint32_t appliedWrapS;
  uint32_t appliedWrapT;
  uint32_t appliedMagFilter;
  uint32_t appliedMinFilter;

 private:
  // Upload steps shared by the three picture kinds.
  void uploadColour(Image& image, int32_t& bgrOrder, bool withAlpha);
  // Keeps a 32-bit (withAlpha) or 24-bit picture in `slot` and uploads it,
  // red and blue swapped first when the driver cannot take blue first.
  template <typename ColourImage>
  void setColourImage(std::unique_ptr<ColourImage>& slot, std::unique_ptr<ColourImage> image, bool withAlpha);
  void uploadLuminance(Image8& image);
  // Generates a fresh texture name (deleting the old one) and binds it.
  void beginUpload();
  // Sends the four sampler values (and the anisotropy) and records them as
  // applied.
  void sendSamplerState();
};

// Writes the texture memory report to the log: one line per texture, then
// the totals.
void reportTextureMemory(std::span<const TextureImage* const> textures);
