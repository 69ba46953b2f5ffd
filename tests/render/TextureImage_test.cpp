// Textures on real Mesa through a headless EGL surface: uploaded level
// sizes, colour order rules, filters, sampler state sent by bind (counted
// through a recording GL table), normal maps, memory use and its report, the
// render state cache kept true across uploads and deletions, and the stored
// record, written, read back, truncated and corrupted.

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/Log.h"
#include "persistence/persistent.h"
#include "persistence/persistent_memory.h"
#include "platform/Headless.h"
#include "render/GL.h"
#include "render/ImageLoad.h"
#include "render/KV_3Ddevice.h"
#include "render/RenderStateCache.h"
#include "render/TextureImage.h"
#include "scene/PersistentClasses.h"
#include "tests/support/CannotRun.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/RecordingGL.h"

namespace {

// The stored classes' factories, registered as the show's entry does once
// its device exists.
[[maybe_unused]] const bool kStoredClassesRegistered = (registerPersistentClasses(), true);

namespace fs = std::filesystem;

// --- Pictures made for the tests -----------------------------------------------

// A picture file written with FreeImage: pixel (x, y) from the top left gets
// red = 10 + 20x, green = 100 + 30y, blue = 200 - x - y.
std::string writePicture(const fs::path& file, int width, int height, FREE_IMAGE_FORMAT fif) {
  FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib, height - 1 - y);
    for (int x = 0; x < width; ++x) {
      line[x * 3 + FI_RGBA_RED] = BYTE(10 + 20 * x);
      line[x * 3 + FI_RGBA_GREEN] = BYTE(100 + 30 * y);
      line[x * 3 + FI_RGBA_BLUE] = BYTE(200 - x - y);
    }
  }
  EXPECT_TRUE(FreeImage_Save(fif, dib, file.string().c_str(), 0));
  FreeImage_Unload(dib);
  return file.string();
}

// Red, green, blue, alpha of pixel (x, y) of the 2x2 test picture.
const uint8_t kQuad[2][2][4] = {{{255, 0, 0, 255}, {0, 255, 0, 128}}, {{0, 0, 255, 64}, {10, 20, 30, 0}}};

// The 2x2 test picture in memory, blue first as FreeImage gives pictures.
std::unique_ptr<Image32> quad32() {
  auto picture = std::make_unique<Image32>(2, 2, 1);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = &picture->pixels[(y * 2 + x) * 4];
      p[0] = kQuad[y][x][2];
      p[1] = kQuad[y][x][1];
      p[2] = kQuad[y][x][0];
      p[3] = kQuad[y][x][3];
    }
  }
  return picture;
}

std::unique_ptr<Image24> quad24() {
  auto picture = std::make_unique<Image24>(2, 2, 1);
  for (int i = 0; i < 4; ++i) {
    const uint8_t* rgba = kQuad[i / 2][i % 2];
    picture->pixels[i * 3 + 0] = rgba[2];
    picture->pixels[i * 3 + 1] = rgba[1];
    picture->pixels[i * 3 + 2] = rgba[0];
  }
  return picture;
}

std::vector<uint8_t> quadRgba(bool withAlpha) {
  std::vector<uint8_t> out;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      out.insert(out.end(), kQuad[y][x], kQuad[y][x] + 3);
      out.push_back(withAlpha ? kQuad[y][x][3] : 255);
    }
  }
  return out;
}

// --- Reading the driver's view of a texture ------------------------------------

// Binds `texture` on the active unit for a query and puts the cache's view
// back afterwards.
class Peek {
 public:
  explicit Peek(GLuint texture) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  ~Peek() { glBindTexture(GL_TEXTURE_2D, GLuint(previous_)); }

 private:
  GLint previous_ = 0;
};

GLint levelValue(GLuint texture, GLint level, GLenum pname) {
  Peek peek(texture);
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &value);
  return value;
}

GLint parameter(GLuint texture, GLenum pname) {
  Peek peek(texture);
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
  return value;
}

std::vector<uint8_t> texels(GLuint texture, GLint level, GLenum format, size_t bytesPerTexel) {
  Peek peek(texture);
  const size_t count = size_t(levelValue(texture, level, GL_TEXTURE_WIDTH)) *
                       size_t(levelValue(texture, level, GL_TEXTURE_HEIGHT));
  std::vector<uint8_t> out(count * bytesPerTexel);
  GLint pack = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
  glPixelStorei(GL_PACK_ALIGNMENT, pack);
  return out;
}

GLint boundTexture() {
  GLint name = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return name;
}

// --- Log capture ------------------------------------------------------------------

class CaptureLogger : public krv::Logger {
 public:
  explicit CaptureLogger(std::vector<std::string>* lines) : lines_(lines) {}
  void log(const char* format, va_list args) override {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    lines_->push_back(text[0] == '\n' ? text + 1 : text);
  }

 private:
  std::vector<std::string>* lines_;  // not owned: the test's
};

class LogCapture {
 public:
  LogCapture() { previous_ = krv::setLogger(std::make_unique<CaptureLogger>(&lines)); }
  ~LogCapture() { krv::setLogger(std::move(previous_)); }
  std::vector<std::string> lines;

 private:
  std::unique_ptr<krv::Logger> previous_;
};

// GL_MAX_TEXTURE_SIZE as a smaller driver would report it.
GLint fakeMaxTextureSize = 0;
void (*realGetIntegerv)(GLenum, GLint*) = nullptr;
void smallDriverGetIntegerv(GLenum pname, GLint* value) {
  realGetIntegerv(pname, value);
  if (pname == GL_MAX_TEXTURE_SIZE) *value = fakeMaxTextureSize;
}

// glGenTextures of a driver that hands out a name freed before.
GLuint reusedName = 0;
void (*realGenTextures)(GLsizei, GLuint*) = nullptr;
void reusingGenTextures(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) names[i] = reusedName;
}

// --- Fixture -------------------------------------------------------------------------

class TextureImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = openHeadlessDevice(64, 64, surface, device); !why.empty()) KRV_CANNOT_RUN(why);
    ASSERT_TRUE(has_EXT_bgra && has_ARB_multitexture) << "Mesa offers these";
    dir = fs::temp_directory_path() / ("krv_texture_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }

  void TearDown() override {
    if (device) {
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    closeHeadlessDevice(surface, device);
    if (!dir.empty()) fs::remove_all(dir);
  }

  std::unique_ptr<platform::HeadlessSurface> surface;
  std::unique_ptr<KV_3Ddevice> device;
  fs::path dir;
};

// --- Upload -------------------------------------------------------------------------

TEST_F(TextureImageTest, UploadedLevelSizes) {
  // A 640x480 JPEG from a file: rescaled to 1024x512, mipmapped, and its
  // pixels given up (the file has them).
  auto jpeg = std::make_unique<Image24>(0, 0, 0);
  ASSERT_TRUE(loadImage(*jpeg, writePicture(dir / "wide.jpg", 640, 480, FIF_JPEG)));
  TextureImage wide(std::move(jpeg), 0);
  ASSERT_NE(wide.glName, 0u);
  EXPECT_EQ(levelValue(wide.glName, 0, GL_TEXTURE_WIDTH), 1024);
  EXPECT_EQ(levelValue(wide.glName, 0, GL_TEXTURE_HEIGHT), 512);
  EXPECT_EQ(levelValue(wide.glName, 1, GL_TEXTURE_WIDTH), 512);
  EXPECT_EQ(levelValue(wide.glName, 10, GL_TEXTURE_WIDTH), 1);
  EXPECT_EQ(wide.image24->width, 1024);
  EXPECT_EQ(wide.image24->height, 512);
  EXPECT_EQ(wide.image24->pixels, nullptr);
  EXPECT_EQ(wide.flags, TEX_COMPRESS);
  EXPECT_EQ(wide.hasAlpha, 0);

  // A 256x256 PNG: as it is.
  auto square = std::make_unique<Image32>(0, 0, 0);
  ASSERT_TRUE(loadImage(*square, writePicture(dir / "square.png", 256, 256, FIF_PNG)));
  TextureImage squareTexture(std::move(square), TEX_NO_MIPMAPS);
  EXPECT_EQ(levelValue(squareTexture.glName, 0, GL_TEXTURE_WIDTH), 256);
  EXPECT_EQ(levelValue(squareTexture.glName, 0, GL_TEXTURE_HEIGHT), 256);
  EXPECT_EQ(squareTexture.hasAlpha, 1);

  // A driver limited to 1024: a 2000x2000 picture built in memory becomes
  // 1024x1024 and keeps its (rescaled) pixels.
  realGetIntegerv = glGetIntegerv;
  fakeMaxTextureSize = 1024;
  glGetIntegerv = smallDriverGetIntegerv;
  TextureImage big(std::make_unique<Image24>(2000, 2000, 1), TEX_NO_MIPMAPS);
  glGetIntegerv = realGetIntegerv;
  EXPECT_EQ(levelValue(big.glName, 0, GL_TEXTURE_WIDTH), 1024);
  EXPECT_EQ(levelValue(big.glName, 0, GL_TEXTURE_HEIGHT), 1024);
  EXPECT_EQ(big.image24->width, 1024);
  ASSERT_NE(big.image24->pixels, nullptr);
}

// Picture rows of 6 bytes (2 pixels of 3) and of 3 bytes: the upload must
// not read them as 4-byte aligned rows.
TEST_F(TextureImageTest, UnpaddedRowsArriveIntact) {
  TextureImage colour;
  colour.flags = TEX_NO_MIPMAPS;
  colour.setImage(quad24());
  EXPECT_EQ(texels(colour.glName, 0, GL_RGBA, 4), quadRgba(false));

  // Compressed formats would lose the exact bytes.
  has_ARB_texture_compression = 0;
  const uint8_t heights[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  TextureImage luminance(std::make_unique<Image8>(3, 3, heights), TEX_NO_MIPMAPS);
  EXPECT_EQ(texels(luminance.glName, 0, GL_LUMINANCE, 1), std::vector<uint8_t>(heights, heights + 9));
  EXPECT_EQ(luminance.hasAlpha, 0);
  TextureImage alpha(std::make_unique<Image8>(3, 3, heights), TEX_NO_MIPMAPS | TEX_ALPHA);
  EXPECT_EQ(texels(alpha.glName, 0, GL_ALPHA, 1), std::vector<uint8_t>(heights, heights + 9));
  EXPECT_EQ(alpha.hasAlpha, 1);
  // Pictures built in memory keep their pixels (they can only be stored raw).
  EXPECT_NE(alpha.image8->pixels, nullptr);
  // The alignment the rest of the engine works with is untouched.
  GLint unpack = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  EXPECT_EQ(unpack, 4);
}

TEST_F(TextureImageTest, ColourOrderRules) {
  has_ARB_texture_compression = 0;  // compressed formats would lose the exact colours
  for (const int32_t bgra : {1, 0}) {
    SCOPED_TRACE(bgra ? "with GL_EXT_bgra" : "without GL_EXT_bgra");
    has_EXT_bgra = bgra;
    TextureImage texture(quad32(), 0);
    // Swapped once without the extension, left alone with it.
    EXPECT_EQ(texture.image32->bgrOrder, bgra ? 1 : 0);
    EXPECT_EQ(texture.image32->pixels[0], bgra ? 0 : 255);
    EXPECT_EQ(texels(texture.glName, 0, GL_RGBA, 4), quadRgba(true));

    // Stored raw (built in memory) and read back: the same colours.
    persistent_memory out;
    writeRecord(texture, out);
    ASSERT_FALSE(out.writeFailed());
    persistent_memory in(out.bytes());
    std::unique_ptr<TextureImage> copy(readRecordAs<TextureImage>(in));
    ASSERT_NE(copy->image32, nullptr);
    EXPECT_EQ(copy->image32->bgrOrder, bgra ? 1 : 0);
    EXPECT_EQ(texels(copy->glName, 0, GL_RGBA, 4), quadRgba(true));
    EXPECT_EQ(in.remaining(), 0u);

    // From a file: stored as the file, decoded again (blue first) on reading.
    auto fromFile = std::make_unique<Image24>(0, 0, 0);
    ASSERT_TRUE(loadImage(*fromFile, writePicture(dir / "stripes.png", 2, 2, FIF_PNG)));
    TextureImage filed(std::move(fromFile), 0);
    const std::vector<uint8_t> expected = texels(filed.glName, 0, GL_RGB, 3);
    EXPECT_EQ(expected, (std::vector<uint8_t>{10, 100, 200, 30, 100, 199, 10, 130, 199, 30, 130, 198}));
    persistent_memory fileOut;
    writeRecord(filed, fileOut);
    persistent_memory fileIn(fileOut.bytes());
    std::unique_ptr<TextureImage> fileCopy(readRecordAs<TextureImage>(fileIn));
    ASSERT_NE(fileCopy->image24, nullptr);
    EXPECT_EQ(fileCopy->image24->path, "stripes.png");
    EXPECT_EQ(texels(fileCopy->glName, 0, GL_RGB, 3), expected);
  }
}

TEST_F(TextureImageTest, NoMipmapsForcesLinearMinification) {
  const uint8_t bytes[16] = {};
  TextureImage t32(std::make_unique<Image32>(2, 2, 1, bytes), TEX_NO_MIPMAPS);
  TextureImage t24(std::make_unique<Image24>(2, 2, 1, bytes), TEX_NO_MIPMAPS);
  TextureImage t8(std::make_unique<Image8>(2, 2, bytes), TEX_NO_MIPMAPS);
  TextureImage mipmapped(std::make_unique<Image8>(2, 2, bytes), 0);
  for (const TextureImage* t : {&t32, &t24, &t8}) {
    EXPECT_EQ(t->minFilter, GLenum(GL_LINEAR));
    EXPECT_EQ(t->appliedMinFilter, GLenum(GL_LINEAR));
    EXPECT_EQ(parameter(t->glName, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(levelValue(t->glName, 1, GL_TEXTURE_WIDTH), 0);  // no level 1
  }
  EXPECT_EQ(mipmapped.minFilter, GLenum(GL_LINEAR_MIPMAP_LINEAR));
  EXPECT_EQ(parameter(mipmapped.glName, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(levelValue(mipmapped.glName, 1, GL_TEXTURE_WIDTH), 1);
}

TEST_F(TextureImageTest, WithoutDriverMipmapsGluBuildsTheChain) {
  has_SGIS_generate_mipmap = 0;
  const uint8_t bytes[8 * 4 * 3] = {};
  TextureImage texture(std::make_unique<Image24>(8, 4, 1, bytes), 0);
  EXPECT_EQ(levelValue(texture.glName, 0, GL_TEXTURE_WIDTH), 8);
  EXPECT_EQ(levelValue(texture.glName, 3, GL_TEXTURE_WIDTH), 1);
  EXPECT_EQ(levelValue(texture.glName, 3, GL_TEXTURE_HEIGHT), 1);
}

// --- Sampler state -------------------------------------------------------------------

TEST_F(TextureImageTest, BindSendsOnlyChangedSamplerValues) {
  const uint8_t bytes[16] = {};
  TextureImage texture(std::make_unique<Image32>(2, 2, 1, bytes), 0);
  {
    RecordingGL gl({"glTexParameteri"}, /*forward=*/true);
    texture.bind(0);
    texture.bind(0);
    EXPECT_EQ(gl.count("glTexParameteri"), 0u);

    texture.setWrapS(GL_CLAMP);
    texture.bind(0);
    texture.bind(0);
    EXPECT_EQ(gl.calls(), (std::vector<GLCall>{{"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP}}}));
  }
  EXPECT_EQ(parameter(texture.glName, GL_TEXTURE_WRAP_S), GL_CLAMP);
  EXPECT_EQ(boundTexture(), GLint(texture.glName));
}

// A texture already bound on unit 1 while unit 0 is active: its changed
// parameters must reach it, not the texture of unit 0.
TEST_F(TextureImageTest, BindSendsParametersToTheRequestedUnit) {
  const uint8_t bytes[16] = {};
  TextureImage onUnit1(std::make_unique<Image32>(2, 2, 1, bytes), 0);
  TextureImage onUnit0(std::make_unique<Image32>(2, 2, 1, bytes), 0);
  onUnit1.bind(1);
  onUnit0.bind(0);
  onUnit1.setWrapT(GL_CLAMP);
  onUnit1.bind(1);
  EXPECT_EQ(renderStateCache->activeUnit(), 1);
  EXPECT_EQ(parameter(onUnit1.glName, GL_TEXTURE_WRAP_T), GL_CLAMP);
  EXPECT_EQ(parameter(onUnit0.glName, GL_TEXTURE_WRAP_T), GL_REPEAT);
}

TEST_F(TextureImageTest, MirroredRepeatNeedsTheDriver) {
  struct Case {
    int32_t flag;
    GLenum requested, stored;
  };
  const Case cases[] = {
      {1, GL_MIRRORED_REPEAT_IBM, GL_MIRRORED_REPEAT_IBM},
      {0, GL_MIRRORED_REPEAT_IBM, GL_REPEAT},
      {0, GL_CLAMP, GL_CLAMP},
  };
  for (const Case& c : cases) {
    has_IBM_texture_mirrored_repeat = c.flag;
    TextureImage texture;
    texture.setWrapS(c.requested);
    texture.setWrapT(c.requested);
    EXPECT_EQ(texture.wrapS, c.stored);
    EXPECT_EQ(texture.wrapT, c.stored);
  }
}

// --- Normal maps ----------------------------------------------------------------------

TEST_F(TextureImageTest, NormalMapTexelsOnTheDriver) {
  for (const int32_t bgra : {1, 0}) {
    SCOPED_TRACE(bgra ? "with GL_EXT_bgra" : "without GL_EXT_bgra");
    has_EXT_bgra = bgra;
    const uint8_t step[2] = {0, 255};
    TextureImage texture(std::make_unique<Image8>(2, 1, step), TEX_NORMAL_MAP);
    // Blue, green, red, alpha; worked out by hand in Image_test.cpp.
    EXPECT_EQ(texels(texture.glName, 0, GL_BGRA, 4), (std::vector<uint8_t>{184, 241, 128, 255, 184, 14, 128, 255}));
    EXPECT_EQ(texels(texture.glName, 1, GL_BGRA, 4), (std::vector<uint8_t>{254, 129, 130, 114}));
    EXPECT_EQ(levelValue(texture.glName, 2, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(texture.magFilter, GLenum(GL_LINEAR));
    EXPECT_EQ(texture.minFilter, GLenum(GL_NEAREST_MIPMAP_NEAREST));
    EXPECT_EQ(parameter(texture.glName, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(texture.hasAlpha, 0);
  }
}

// --- Memory use and the report ------------------------------------------------------

TEST_F(TextureImageTest, MemoryUseCountsEveryLevel) {
  const uint8_t bytes[64 * 32 * 3] = {};
  TextureImage one;  // no TEX_COMPRESS
  one.setImage(std::make_unique<Image32>(1, 1, 1, bytes));
  size_t raw = 0, stored = 0;
  one.memoryUse(raw, stored);
  EXPECT_EQ(raw, 4u);  // one level of one RGBA texel
  EXPECT_EQ(stored, 4u);

  TextureImage chain;
  chain.setImage(std::make_unique<Image24>(64, 32, 1, bytes));
  chain.memoryUse(raw, stored);
  size_t expected = 0;
  for (int level = 0; level < 7; ++level) expected += size_t(std::max(1, 64 >> level) * std::max(1, 32 >> level) * 3);
  EXPECT_EQ(raw, expected);
  EXPECT_EQ(stored, raw);

  TextureImage compressed(std::make_unique<Image24>(64, 32, 1, bytes), 0);
  compressed.memoryUse(raw, stored);
  EXPECT_GT(raw, 0u);
  EXPECT_GT(stored, 0u);
  EXPECT_LE(stored, raw);

  TextureImage none;
  none.memoryUse(raw, stored);
  EXPECT_EQ(raw, 0u);
  EXPECT_EQ(stored, 0u);
}

TEST_F(TextureImageTest, MemoryReport) {
  const uint8_t bytes[64 * 64 * 4] = {};
  TextureImage a;
  a.name = "sky";
  a.flags = TEX_NO_MIPMAPS;
  a.setImage(std::make_unique<Image32>(64, 64, 1, bytes));  // 16 Kb
  TextureImage b;
  b.name = "mask";
  b.flags = TEX_NO_MIPMAPS | TEX_ALPHA;
  b.setImage(std::make_unique<Image8>(32, 32, bytes));  // 1 Kb
  {
    LogCapture log;
    const TextureImage* textures[] = {&a, &b};
    reportTextureMemory(textures);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "*** RAM used for textures : ",
                             "  sky : (16Kb => 16Kb)",
                             "  mask : (1Kb => 1Kb)",
                             "  total RAM used : 0.0Mb (raw size : 0.0Mb, compression ratio : 100.0%)",
                         }));
  }
  {
    LogCapture log;
    reportTextureMemory({});
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "  total RAM used : 0.0Mb (raw size : 0.0Mb, compression ratio : 100.0%)");
  }
  // The indentation is back where it was.
  EXPECT_STREQ(krv::composeLogLine("x"), "\nx");
}

// --- Life cycle and the state cache ------------------------------------------------

TEST_F(TextureImageTest, UploadsAndDeletionsKeepTheCacheTrue) {
  const uint8_t bytes[16] = {};
  auto first = std::make_unique<TextureImage>(std::make_unique<Image32>(2, 2, 1, bytes), 0);
  first->bind(0);
  const GLuint firstName = first->glName;

  // Another upload leaves the binding the cache knows of.
  TextureImage second(std::make_unique<Image32>(2, 2, 1, bytes), 0);
  EXPECT_EQ(boundTexture(), GLint(firstName));
  EXPECT_EQ(renderStateCache->boundTexture(0), int64_t(firstName));

  {
    LogCapture log;
    first.reset();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"delete texture : " + std::to_string(firstName), "  done."}));
  }
  // A driver may hand the freed name out again (Mesa does not; the fake
  // below does): binding the new texture must reach the driver although the
  // cache saw that name bound before.
  reusedName = firstName;
  realGenTextures = glGenTextures;
  glGenTextures = reusingGenTextures;
  TextureImage third(std::make_unique<Image32>(2, 2, 1, bytes), 0);
  glGenTextures = realGenTextures;
  ASSERT_EQ(third.glName, firstName);
  third.bind(0);
  EXPECT_EQ(boundTexture(), GLint(third.glName));

  // Replacing a texture's picture replaces its texture name.
  const GLuint before = second.glName;
  second.bind(0);
  second.setImage(std::make_unique<Image32>(4, 4, 1));
  EXPECT_EQ(levelValue(second.glName, 0, GL_TEXTURE_WIDTH), 4);
  second.bind(0);
  EXPECT_EQ(boundTexture(), GLint(second.glName));
  EXPECT_TRUE(second.glName == before || !glIsTexture(before));
}

// --- The stored record ---------------------------------------------------------------

// The fields of a record up to the first picture's kind byte.
struct RecordHead {
  uint32_t mag, min, wrapS, wrapT;
  float anisotropy;
  uint32_t flags;
  uint8_t present, kind;
};

RecordHead readHead(persistent_store& in) {
  RecordHead h{};
  h.mag = in.readCount();
  h.min = in.readCount();
  h.wrapS = in.readCount();
  h.wrapT = in.readCount();
  h.anisotropy = in.readFloat();
  h.flags = in.readCount();
  h.present = in.readByte();
  if (h.present) h.kind = in.readByte();
  return h;
}

TEST_F(TextureImageTest, StoredFormRawOrFile) {
  TextureImage memory(quad32(), TEX_NO_MIPMAPS);
  memory.setWrapT(GL_CLAMP);
  persistent_memory rawOut;
  memory.serialize(rawOut, true);
  {
    persistent_memory in(rawOut.bytes());
    const RecordHead h = readHead(in);
    EXPECT_EQ(h.mag, GLenum(GL_LINEAR));
    EXPECT_EQ(h.min, GLenum(GL_LINEAR));
    EXPECT_EQ(h.wrapS, GLenum(GL_REPEAT));
    EXPECT_EQ(h.wrapT, GLenum(GL_CLAMP));
    EXPECT_EQ(h.anisotropy, 2.0f);
    EXPECT_EQ(h.flags, TEX_NO_MIPMAPS | TEX_COMPRESS);
    EXPECT_EQ(h.present, 1);
    EXPECT_EQ(h.kind, 1);  // raw
    EXPECT_EQ(in.readCount(), 2u);
    EXPECT_EQ(in.readCount(), 2u);
    EXPECT_EQ(in.readCount(), 1u);  // blue first: Mesa takes it so
    in.readByteArray(16);
    EXPECT_EQ(in.readByte(), 0);  // no 24-bit picture
    EXPECT_EQ(in.readByte(), 0);  // no 8-bit picture
    EXPECT_EQ(in.remaining(), 0u);
  }

  fs::create_directories(dir / "sub");
  auto picture = std::make_unique<Image24>(0, 0, 0);
  const std::string path = writePicture(dir / "sub" / "card.png", 4, 4, FIF_PNG);
  ASSERT_TRUE(loadImage(*picture, path));
  TextureImage filed(std::move(picture), 0);
  persistent_memory fileOut;
  filed.serialize(fileOut, true);
  {
    persistent_memory in(fileOut.bytes());
    const RecordHead h = readHead(in);
    EXPECT_EQ(h.present, 0);  // no 32-bit picture
    EXPECT_EQ(in.readByte(), 1);
    EXPECT_EQ(in.readByte(), 0);  // an embedded file
    EXPECT_EQ(in.readString(), "card.png");
    const uint32_t length = in.readCount();
    EXPECT_EQ(length, fs::file_size(path));
    in.readByteArray(length);
    EXPECT_EQ(in.readByte(), 0);
    EXPECT_EQ(in.remaining(), 0u);
  }

  // Once the file is gone, a picture whose pixels went to the driver cannot
  // be stored: the save reports the failure, the record stays readable.
  fs::remove(path);
  persistent_memory lost;
  filed.serialize(lost, true);
  EXPECT_TRUE(lost.writeFailed());
  persistent_memory in(lost.bytes());
  TextureImage empty;
  empty.serialize(in, false);
  EXPECT_EQ(empty.image24, nullptr);
  EXPECT_EQ(in.remaining(), 0u);
}

// A texture read from a record keeps its embedded file: stored again, with
// no such file on disk, it gives the same record (a scene file read and
// saved again keeps its pictures).
TEST_F(TextureImageTest, ReadTextureStoresTheSameRecordAgain) {
  auto picture = std::make_unique<Image24>(0, 0, 0);
  const std::string path = writePicture(dir / "tile.png", 4, 4, FIF_PNG);
  ASSERT_TRUE(loadImage(*picture, path));
  TextureImage filed(std::move(picture), 0);
  persistent_memory first;
  writeRecord(filed, first);
  ASSERT_FALSE(first.writeFailed());
  fs::remove(path);

  persistent_memory in(first.bytes());
  std::unique_ptr<TextureImage> copy(readRecordAs<TextureImage>(in));
  ASSERT_NE(copy->image24, nullptr);
  EXPECT_EQ(copy->image24->path, "tile.png");
  persistent_memory second;
  writeRecord(*copy, second);
  EXPECT_FALSE(second.writeFailed());
  EXPECT_EQ(second.bytes(), first.bytes());

  // Loading another file into the picture drops the kept bytes.
  const std::string other = writePicture(dir / "other.png", 2, 2, FIF_PNG);
  ASSERT_TRUE(loadImage(*copy->image24, other));
  EXPECT_TRUE(copy->image24->embeddedFile.empty());
}

// Every cut of a stored texture, and a few lies in it: an exception of the
// persistence layer or a texture without the broken picture, never a crash.
TEST_F(TextureImageTest, CorruptRecordsFailCleanly) {
  TextureImage raw(quad24(), 0);
  persistent_memory rawOut;
  raw.serialize(rawOut, true);
  auto picture = std::make_unique<Image32>(0, 0, 0);
  ASSERT_TRUE(loadImage(*picture, writePicture(dir / "card.png", 4, 4, FIF_PNG)));
  TextureImage filed(std::move(picture), 0);
  persistent_memory fileOut;
  filed.serialize(fileOut, true);

  for (const std::vector<uint8_t>* record : {&rawOut.bytes(), &fileOut.bytes()}) {
    for (size_t n = 0; n < record->size(); ++n) {
      std::vector<uint8_t> cut(record->begin(), record->begin() + long(n));
      persistent_memory in(cut);
      TextureImage texture;
      EXPECT_THROW(texture.serialize(in, false), persistent::exception) << n << " of " << record->size();
    }
  }

  auto withBytes = [](std::vector<uint8_t> bytes) {
    persistent_memory in(bytes);
    TextureImage texture;
    try {
      texture.serialize(in, false);
    } catch (persistent::exception e) {
      return int(e);
    }
    return texture.image32 || texture.image24 || texture.image8 ? -1 : 0;
  };
  // Sampler counts (4 x 0x80), anisotropy, flags, then the pictures.
  const std::vector<uint8_t> head = {0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0x40, 0x80};
  auto record = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> bytes = head;
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  // A raw 100000 x 100000 picture.
  EXPECT_EQ(withBytes(record({1, 1, 0x20, 0x0D, 0x86, 0x20, 0x0D, 0x86, 0x81})), int(persistent::corrupt));
  // A raw picture of 0 x 1.
  EXPECT_EQ(withBytes(record({1, 1, 0x80, 0x81, 0x81})), int(persistent::corrupt));
  // A presence byte that is no boolean; a picture kind that is neither.
  EXPECT_EQ(withBytes(record({7})), int(persistent::corrupt));
  EXPECT_EQ(withBytes(record({1, 9})), int(persistent::corrupt));
  // A colour order that is neither.
  EXPECT_EQ(withBytes(record({1, 1, 0x81, 0x81, 0x85, 1, 2, 3, 4})), int(persistent::corrupt));
  // An embedded file longer than the stream.
  EXPECT_EQ(withBytes(record({1, 0, 'a', '.', 'p', 'n', 'g', 0, 0x00, 0x00, 0x81, 1, 2})), int(persistent::truncated));
  // An embedded file that is no picture: the texture goes without it.
  EXPECT_EQ(withBytes(record({1, 0, 'a', '.', 'p', 'n', 'g', 0, 0x84, 1, 2, 3, 4, 0, 0})), 0);
}

}  // namespace
