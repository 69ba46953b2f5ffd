// The stored records of the scene materials: written and read back, every
// truncated prefix, and values no writer produces.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "persistence/persistent.h"
#include "persistence/persistent_memory.h"
#include "render/GL.h"
#include "render/TextureImage.h"
#include "scene/Mat_LW.h"
#include "scene/PersistentClasses.h"
#include "scene/Scene.h"
#include "scene/Surface.h"

namespace {

// The stored classes' factories, registered as the show's entry does once
// its device exists.
[[maybe_unused]] const bool kStoredClassesRegistered = (registerPersistentClasses(), true);

// A record written after the scene was registered as object 0, as a scene
// writes its materials.
std::vector<uint8_t> recordOf(const Surface& material, const Scene& scene) {
  // Registering the scene before writing lets the material's scene pointer be stored as a link
  // back to that earlier object rather than as a copy of the scene.
  persistent_memory out;
  out.registerWritten(&scene);
  writeRecord(material, out);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
  // returns a value; a failed write is recorded and the bytes are still returned.
  EXPECT_FALSE(out.writeFailed());
  return out.bytes();
}

// Reads a record with `owner` registered as object 0 (the scene, or
// whatever a damaged stream points at).
std::unique_ptr<persistent> readBack(const std::vector<uint8_t>& bytes, persistent* owner) {
  persistent_memory in(bytes);
  // Registering `owner` plays the part of the scene having been read earlier in the same stream,
  // so the material's link to object 0 resolves to it.
  in.registerRead(owner);
  // readRecord hands back a raw pointer the caller must free, as the bare delete further down also
  // shows; the unique_ptr frees the object even when a check stops the test early.
  return std::unique_ptr<persistent>(readRecord(in));
}

// Each field is set away from the Surface defaults checked below, so a field that the reader drops
// or mixes up shows as a mismatch.
Mat_LW fullMaterial(Scene* scene) {
  Mat_LW m("Chrome \xe9t\xe9", scene);
  m.setColour({0.25f, 0.5f, 0.75f, 0.125f});
  m.setColourFactor(1.5f);
  // 300 is above 255, so a count squeezed into one byte would come back wrong.
  m.count = 300;
  // Front-face culling is stored as two fields: culling turned on (1) and the culled face set to
  // kCullFaceFront.
  m.setSidedness(kCullFrontFaces);
  m.layer1 = {3, kWrapClamp, kWrapMirroredRepeat, GL_NEAREST, GL_LINEAR, 1};
  // Wrap values 7 and -2 and texture -1 are not checked by the reader; they are expected back
  // exactly as written.
  m.layer2 = {-1, 7, -2, GL_LINEAR, GL_NEAREST_MIPMAP_LINEAR, 0};
  m.vertexColours = 1;
  m.transparency = 0.25f;
  return m;
}

TEST(MaterialRecord, MatLWComesBackFieldForField) {
  Scene scene;
  const Mat_LW written = fullMaterial(&scene);
  const std::vector<uint8_t> bytes = recordOf(written, scene);
  const char kName[] = "class Mat_LW";
  // Checked first so the memcmp cannot read past a shorter buffer; sizeof counts the terminating
  // 0, 13 bytes here.
  ASSERT_GT(bytes.size(), sizeof kName);
  EXPECT_EQ(std::memcmp(bytes.data(), kName, sizeof kName), 0) << "class name and its 0 lead the record";

  std::unique_ptr<persistent> object = readBack(bytes, &scene);
  auto* read = dynamic_cast<Mat_LW*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->name, written.name);
  EXPECT_EQ(read->colour, written.colour);
  EXPECT_EQ(read->colourFactor, written.colourFactor);
  EXPECT_EQ(read->count, 300u);
  EXPECT_EQ(read->cullEnabled, 1);
  EXPECT_EQ(read->cullFace, kCullFaceFront);
  EXPECT_EQ(read->scene, &scene);
  for (auto [r, w] : {std::pair{&read->layer1, &written.layer1}, std::pair{&read->layer2, &written.layer2}}) {
    EXPECT_EQ(r->texture, w->texture);
    EXPECT_EQ(r->wrapS, w->wrapS);
    EXPECT_EQ(r->wrapT, w->wrapT);
    EXPECT_EQ(r->magFilter, w->magFilter);
    EXPECT_EQ(r->minFilter, w->minFilter);
    EXPECT_EQ(r->enabled, w->enabled);
  }
  EXPECT_EQ(read->vertexColours, 1);
  EXPECT_EQ(read->transparency, 0.25f);
  // A transparency of 0.25 is enough for the material to report itself as transparent.
  EXPECT_TRUE(read->isTransparent());
}

TEST(MaterialRecord, SurfaceComesBackWithItsSceneAndDefaults) {
  Scene scene;
  Surface written("plain", &scene);
  written.setSidedness(kTwoSided);
  const std::vector<uint8_t> bytes = recordOf(written, scene);
  const char kName[] = "class Surface";
  EXPECT_EQ(std::memcmp(bytes.data(), kName, sizeof kName), 0);
  std::unique_ptr<persistent> object = readBack(bytes, &scene);
  auto* read = dynamic_cast<Surface*>(object.get());
  ASSERT_NE(read, nullptr);
  // The record must rebuild the base class, not the derived Mat_LW.
  EXPECT_EQ(dynamic_cast<Mat_LW*>(read), nullptr);
  EXPECT_EQ(read->name, "plain");
  EXPECT_EQ(read->colour, (Vector4{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(read->colourFactor, 1.0f);
  EXPECT_EQ(read->cullEnabled, 0);
  EXPECT_EQ(read->cullFace, kCullFaceBack);
  EXPECT_EQ(read->scene, &scene);
}

TEST(MaterialRecord, EveryTruncatedPrefixRaises) {
  Scene scene;
  const Mat_LW lw = fullMaterial(&scene);
  const Surface plain("plain", &scene);
  for (const Surface* material : {static_cast<const Surface*>(&lw), &plain}) {
    const std::vector<uint8_t> bytes = recordOf(*material, scene);
    // n stops one short of the full size, so every proper prefix, the empty one included, must
    // throw.
    for (size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      try {
        readBack(prefix, &scene);
        ADD_FAILURE() << "a prefix of " << n << " of " << bytes.size() << " bytes was read";
      } catch (persistent::exception) {
      }
    }
  }
}

TEST(MaterialRecord, ValuesNoWriterProducesRaise) {
  Scene scene;
  struct Case {
    const char* what;
    void (*damage)(Mat_LW&);
    persistent::exception expected;
  };
  // The writer stores these values unchecked; only the reader rejects them.
  // GL_LINEAR_MIPMAP_LINEAR is a minification-only filter in OpenGL, and 0 is not a filter at all.
  const Case cases[] = {
      {"culled face", [](Mat_LW& m) { m.cullFace = 0x1234; }, persistent::corrupt},
      {"magnification filter", [](Mat_LW& m) { m.layer1.magFilter = GL_LINEAR_MIPMAP_LINEAR; }, persistent::corrupt},
      {"minification filter", [](Mat_LW& m) { m.layer2.minFilter = 0; }, persistent::corrupt},
  };
  for (const Case& c : cases) {
    // A fresh material for each case keeps one case's damage out of the next.
    Mat_LW m = fullMaterial(&scene);
    c.damage(m);
    const std::vector<uint8_t> bytes = recordOf(m, scene);
    try {
      readBack(bytes, &scene);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (persistent::exception e) {
      EXPECT_EQ(e, c.expected) << c.what;
    }
  }
}

TEST(MaterialRecord, SceneLinkMustBeASceneReadBefore) {
  Scene scene;
  const std::vector<uint8_t> bytes = recordOf(fullMaterial(&scene), scene);
  // Object 0 is a texture, not a scene.
  TextureImage notAScene;
  // Object 0 exists but is of the wrong class, which the reader reports as no_such_class.
  try {
    readBack(bytes, &notAScene);
    ADD_FAILURE() << "a link to a texture was taken for the scene";
  } catch (persistent::exception e) {
    EXPECT_EQ(e, persistent::no_such_class);
  }
  // Nothing registered before: object 0 is the material itself.
  persistent_memory in(bytes);
  // With nothing registered, the first object read is the material itself, so link 0 points back
  // at it.
  try {
    // The delete only runs if the read wrongly succeeds, and frees the object it returned.
    delete readRecord(in);
    ADD_FAILURE() << "a link to the material itself was taken for the scene";
  } catch (persistent::exception e) {
    EXPECT_EQ(e, persistent::no_such_class);
  }
}

TEST(MaterialRecord, TextureIndicesAreKeptForTheDrawToCheck) {
  // The scene's textures follow its materials in the file: an index cannot
  // be checked while the material is read, only before it is used.
  Scene scene;
  Mat_LW m = fullMaterial(&scene);
  // One index far past any texture and one negative: both are read back unchanged.
  m.layer1.texture = 1000000;
  m.layer2.texture = -7;
  std::unique_ptr<persistent> object = readBack(recordOf(m, scene), &scene);
  auto* read = dynamic_cast<Mat_LW*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->layer1.texture, 1000000);
  EXPECT_EQ(read->layer2.texture, -7);
  // Neither out-of-range index yields a texture image; both give null.
  EXPECT_EQ(read->layerTextureImage(1), nullptr);
  EXPECT_EQ(read->layerTextureImage(2), nullptr);
}

}  // namespace
