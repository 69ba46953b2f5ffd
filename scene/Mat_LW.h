#pragma once
// The LightWave-style scene material: a `Surface` with two texture layers
// (textures of the scene, by index), vertex colours and transparency.
//
// With GL_ARB_multitexture both layers are drawn in one pass on two texture
// units; without it, in two passes on one unit, the second layer multiplying
// the first through blending. Both roads give the same picture.

#include <cstdint>

#include "scene/Surface.h"

class TextureImage;

// Wrap codes of a texture layer, as stored in scene files.
enum TextureWrapCode : int32_t {
  kWrapRepeat = 0,          // GL_REPEAT; also every unknown code
  kWrapClamp = 1,           // GL_CLAMP
  kWrapMirroredRepeat = 2,  // GL_MIRRORED_REPEAT_IBM (GL_REPEAT where the driver lacks it)
};

// The OpenGL wrap mode of a wrap code.
uint32_t wrapModeOfCode(int32_t code);
// True for the two magnification filters / the six minification filters.
bool isMagFilter(uint32_t filter);
bool isMinFilter(uint32_t filter);

// One texture layer of a Mat_LW.
struct TextureLayer {
  static constexpr int32_t kNoTexture = -1;

  int32_t texture = kNoTexture;  // index into the scene's textures; -1 = none
  int32_t wrapS = kWrapRepeat;   // wrap code
  int32_t wrapT = kWrapRepeat;   // wrap code
  uint32_t magFilter = GL_LINEAR;                // GL enumerant
  uint32_t minFilter = GL_LINEAR_MIPMAP_LINEAR;  // GL enumerant
  uint8_t enabled = 0;           // boolean
};

class Mat_LW : public Surface {
 public:
  // For the class factory: empty name, no scene.
  Mat_LW();
  Mat_LW(const std::string& name, Scene* scene);
  ~Mat_LW() override;

  // Stored form: the Surface fields; per layer the texture index, the two
  // wrap codes, the two filters (five counts) and the enabled byte; then the
  // vertex colour byte and the transparency. Texture indices are not checked
  // here (the scene's textures are read after its materials) but before
  // every use; a filter that is no OpenGL filter raises persistent::corrupt.
  void serialize(persistent_store& store, bool writing) override;

  // True when transparency > 0.
  bool isTransparent() const override;
  // Draws the bucket's entries in queue order (see the header comment).
  void draw(RetainedModeData::Bucket& bucket, int32_t extraFlags) override;
  int32_t layerTexture(int layer) const override;

  // The texture of `layer` (1 or 2) when it is enabled and names a texture
  // the scene has; null otherwise. An index outside the scene's textures is
  // logged once and treated as none.
  TextureImage* layerTextureImage(int layer) const;

  TextureLayer layer1;
  TextureLayer layer2;
  float transparency = 0.0f;  // 0 opaque; drawn alpha is 1 - transparency
  uint8_t vertexColours = 0;  // boolean: draw with the pieces' vertex colours

 private:
  void drawMultitexture(RetainedModeData::Bucket& bucket, int32_t extraFlags);
  void drawTwoPass(RetainedModeData::Bucket& bucket, int32_t extraFlags);

  // Whether an out-of-range texture index was already reported.
  mutable bool reportedBadTexture_ = false;
};
