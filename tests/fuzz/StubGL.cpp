/*
 * Stands in for the GL and GLU entry points so the engine can run without a driver. install resets
 * one global State, sets every group flag from the chosen driver's list, and gives every slot a
 * default that answers zero or aborts when its group is absent. It then overwrites chosen slots
 * with answers that track texture names, enables, texture units, pixel alignment and client
 * arrays. Uploads, read-backs and draws read or write exactly the bytes a driver would touch, so
 * AddressSanitizer sees any buffer that is too short. Calls that break GL's rules go to fault and
 * abort; install must run before each use, since all answers share the one State.
 */
#include "tests/fuzz/StubGL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <span>
#include <string_view>

#include "render/GL.h"
#include "render/GLBinding.h"

namespace stub_gl {

namespace {

// --- Driver description ------------------------------------------------------------

constexpr GLint kMaxTextureSize = 2048;     // pixels
// Reported as GL_MAX_TEXTURE_UNITS_ARB for the current driver; unitIndex refuses higher units even
// though the state arrays hold kUnits.
constexpr GLint kCurrentTextureUnits = 4;   // units with GL_ARB_multitexture
constexpr GLfloat kMaxAnisotropy = 16.0f;
// install puts both alignments back to this value through a fresh State.
constexpr GLint kDefaultAlignment = 4;      // bytes, GL's start value
// Texture units and client units the stubs keep state for (the render
// state cache's limit).
constexpr int kUnits = 32;

// The groups a current Mesa driver advertises to a fixed-function program.
constexpr std::string_view kCurrentGroups[] = {
    "_GL",
    "_GLU",
    "GL_Swap",
    "GL_EXT_secondary_color",
    "GL_EXT_compiled_vertex_array",
    "GL_EXT_draw_range_elements",
    "GL_EXT_blend_minmax",
    "GL_EXT_blend_subtract",
    "GL_ARB_imaging",
    "GL_ARB_multitexture",
    "GL_ARB_texture_compression",
    "GL_EXT_bgra",
    "GL_EXT_point_parameters",
    "GL_EXT_texture_filter_anisotropic",
    "GL_EXT_texture_edge_clamp",
    "GL_EXT_texture_cube_map",
    "GL_ARB_texture_cube_map",
    "GL_EXT_texture_env_combine",
    "GL_EXT_texture_env_dot3",
    "GL_IBM_texture_mirrored_repeat",
    "GL_NV_fog_distance",
    "GL_SGIS_generate_mipmap",
};
// With only these groups every optional group's flag is 0, so its entry points abort when called.
constexpr std::string_view kOldGroups[] = {"_GL", "_GLU", "GL_Swap"};

// --- State ------------------------------------------------------------------------------

// One client array: what the last pointer call gave and whether it is on.
struct ClientArray {
  // The pointer calls keep this flag and replace only the other fields, so enabling and pointing
  // may come in either order.
  bool enabled = false;
  GLint size = 0;  // components
  GLenum type = 0;
  GLsizei stride = 0;  // bytes; 0 = tightly packed
  const void* pointer = nullptr;  // not owned: the engine's vertex data
};

// Everything the answers remember; install replaces it whole, so nothing carries over between
// runs.
struct State {
  Driver driver = Driver::kCurrent;
  // Names start at 1 and only grow until the next install, so a deleted name is never handed out
  // again.
  GLuint nextTexture = 1;
  GLuint nextList = 1;
  std::set<GLuint> liveTextures;
  std::set<GLenum> enabled;  // server-side enables
  int activeUnit = 0;
  int clientUnit = 0;
  // Only GL_TEXTURE_2D bindings are kept, one per active unit.
  GLuint boundTexture[kUnits] = {};
  GLint packAlignment = kDefaultAlignment;    // bytes
  GLint unpackAlignment = kDefaultAlignment;  // bytes
  GLenum matrixMode = GL_MODELVIEW;
  ClientArray vertices;
  ClientArray normals;
  ClientArray colours;
  // Indexed by the client unit, not the active unit.
  ClientArray texCoords[kUnits];
};

// Global because the slots are captureless lambdas, which cannot carry state of their own.
State state;

// Aborting, rather than returning an error, turns every broken rule into a crash the fuzzer
// records.
[[noreturn]] void fault(const char* what, const char* entryPoint) {
  std::fprintf(stderr, "stub GL: %s: %s\n", entryPoint, what);
  std::abort();
}

// --- Memory a driver reads or writes ----------------------------------------------------

// Reads `bytes` bytes at `data` the way a driver copies them: with one
// memcpy per block, which AddressSanitizer checks as a whole range. The
// copy goes through a volatile pointer: a copy into a buffer nobody reads
// is otherwise removed by the optimiser, and its check with it.
void readBytes(const void* data, size_t bytes) {
  // 64 KiB; longer blocks are copied in pieces of this size, each checked on its own.
  static unsigned char scratch[1 << 16];
  static void* (*volatile copy)(void*, const void*, size_t) = std::memcpy;
  const auto* p = static_cast<const unsigned char*>(data);
  while (bytes > 0) {
    const size_t n = std::min(bytes, sizeof scratch);
    copy(scratch, p, n);
    p += n;
    bytes -= n;
  }
}

// Filling every byte makes AddressSanitizer check the whole range the caller claimed it could
// take.
void writeBytes(void* data, size_t bytes) { std::memset(data, 0x80, bytes); }

// 0 for any other type, which pictureBytes and readVertices treat as a type GL refuses.
size_t typeBytes(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT: return 4;
    case GL_DOUBLE: return 8;
    default: return 0;
  }
}

size_t formatComponents(GLenum format) {
  switch (format) {
    case GL_RGBA:
    case GL_BGRA_EXT: return 4;
    case GL_RGB:
    case GL_BGR_EXT: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_DEPTH_COMPONENT: return 1;
    default: return 0;
  }
}

// Bytes of a width x height picture of `format` and `type` whose rows start
// on `alignment` bytes; the last row is not padded. 0 for a format or type
// GL would refuse.
size_t pictureBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment) {
  // For example, 3 x 2 GL_RGB GL_UNSIGNED_BYTE at alignment 4: pixel 3, row 9, stride 12, total 12
  // x 1 + 9 = 21 bytes.
  const size_t pixel = formatComponents(format) * typeBytes(type);
  if (pixel == 0 || width <= 0 || height <= 0) return 0;
  const size_t row = pixel * size_t(width);
  // An alignment of 0 or below counts as 1, so the stride stays the bare row.
  const size_t a = alignment > 0 ? size_t(alignment) : 1;
  const size_t stride = (row + a - 1) / a * a;
  return stride * size_t(height - 1) + row;
}

// The vertices first..last of every enabled client array, as a driver reads
// them for a draw.
void readVertices(size_t first, size_t last) {
  // Example: first 2, last 4, stride 12, element 8 reads 32 bytes starting 24 bytes in, the last
  // vertex without its trailing padding.
  auto readArray = [&](const ClientArray& array, GLint components) {
    if (!array.enabled) return;
    if (!array.pointer) fault("an enabled client array without a pointer", "draw");
    const size_t element = size_t(components) * typeBytes(array.type);
    if (element == 0) fault("a client array of unknown type", "draw");
    const size_t stride = array.stride > 0 ? size_t(array.stride) : element;
    readBytes(static_cast<const unsigned char*>(array.pointer) + first * stride, (last - first) * stride + element);
  };
  readArray(state.vertices, state.vertices.size);
  // A normal always has three components, whatever size was set.
  readArray(state.normals, 3);
  readArray(state.colours, state.colours.size);
  // Without GL_ARB_multitexture only unit 0 exists.
  const int units = state.driver == Driver::kCurrent ? kCurrentTextureUnits : 1;
  // Enabled texture coordinates on units past the driver's count are never read.
  for (int unit = 0; unit < units; ++unit) readArray(state.texCoords[unit], state.texCoords[unit].size);
}

// Reads `count` indices of `type`; returns their smallest and largest.
bool readIndices(GLsizei count, GLenum type, const void* indices, size_t& lowest, size_t& highest,
                 const char* entryPoint) {
  // An empty draw reads nothing and leaves lowest and highest as the caller set them.
  if (count <= 0) return false;
  if (!indices) fault("no index array", entryPoint);
  // Starting at SIZE_MAX lets the first index set the minimum.
  lowest = SIZE_MAX;
  highest = 0;
  for (GLsizei i = 0; i < count; ++i) {
    size_t index;
    switch (type) {
      case GL_UNSIGNED_BYTE: index = static_cast<const GLubyte*>(indices)[i]; break;
      case GL_UNSIGNED_SHORT: index = static_cast<const GLushort*>(indices)[i]; break;
      case GL_UNSIGNED_INT: index = static_cast<const GLuint*>(indices)[i]; break;
      // fault never returns, so index is always set before it is used.
      default: fault("an index type GL refuses", entryPoint);
    }
    lowest = std::min(lowest, index);
    highest = std::max(highest, index);
  }
  return true;
}

// Any other cap yields null, which the enable and disable answers ignore.
ClientArray* clientArray(GLenum cap) {
  switch (cap) {
    case GL_VERTEX_ARRAY: return &state.vertices;
    case GL_NORMAL_ARRAY: return &state.normals;
    case GL_COLOR_ARRAY: return &state.colours;
    case GL_TEXTURE_COORD_ARRAY: return &state.texCoords[state.clientUnit];
    default: return nullptr;
  }
}

// A unit enumerant (GL_TEXTURE0_ARB + i) as an index; aborts on a unit the
// driver does not have.
int unitIndex(GLenum texture, const char* entryPoint) {
  // Example: GL_TEXTURE0_ARB + 3 gives unit 3; GL_TEXTURE0_ARB + 4 aborts.
  const int unit = int(texture) - int(GL_TEXTURE0_ARB);
  if (unit < 0 || unit >= kCurrentTextureUnits) fault("a texture unit the driver does not have", entryPoint);
  return unit;
}

// --- The slots ------------------------------------------------------------------------

// Index of the first entry point in the X-macro expansion below.
constexpr int kFirstEntry = __COUNTER__ + 1;

void absentGroupCalled(int entry) {
  const auto entries = glEntryPoints();
  // An entry outside the table is reported as "?".
  const char* name = entry >= 0 && size_t(entry) < entries.size() ? entries[size_t(entry)].name : "?";
  fault("called although the driver lacks its group", name);
}

// The default of entry `Entry` of group `Flag`: nothing, zero, null; an
// abort when the group is absent.
template <int Entry, int32_t* Flag, class R, class... Args>
void fillSlot(R (*&slot)(Args...)) {
  // A captureless lambda converts to the slot's function pointer; each Entry and Flag pair gives a
  // distinct lambda, which reads its flag at call time, not when installed.
  slot = [](Args...) -> R {
    if (*Flag == 0) absentGroupCalled(Entry - kFirstEntry);
    // R() is zero, null or false for value types and nothing for void.
    return R();
  };
}

// Aborts when an entry point of an optional group is called without it.
void requireGroup(int32_t flag, const char* entryPoint) {
  if (flag == 0) fault("called although the driver lacks its group", entryPoint);
}

// Each entry line of the table expands to one fillSlot call, so every slot has a default before
// installAnswers replaces some.
void installDefaults() {
#define KRV_GL_GROUP(flag, probeName)
#define KRV_GL_ENTRY(flag, ret, name, params) fillSlot<__COUNTER__, &flag>(name);
#include "render/GLEntryPoints.inc"
}

void installAnswers() {
  glGenTextures = [](GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) {
      names[i] = state.nextTexture++;
      state.liveTextures.insert(names[i]);
    }
  };
  glDeleteTextures = [](GLsizei n, const GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) {
      // GL silently ignores names it never gave out or already deleted.
      state.liveTextures.erase(names[i]);
      // A deleted name is cleared from every unit it is bound on, not only the active one.
      for (GLuint& bound : state.boundTexture)
        if (bound == names[i]) bound = 0;
    }
  };
  glIsTexture = [](GLuint name) -> GLboolean { return state.liveTextures.count(name) ? GL_TRUE : GL_FALSE; };
  glBindTexture = [](GLenum target, GLuint name) {
    if (target == GL_TEXTURE_2D) state.boundTexture[state.activeUnit] = name;
  };
  glGenLists = [](GLsizei range) -> GLuint {
    // A range of 0 or below yields 0; otherwise names are consecutive and never freed.
    if (range <= 0) return 0;
    const GLuint first = state.nextList;
    state.nextList += GLuint(range);
    return first;
  };
  glActiveTextureARB = [](GLenum texture) {
    // The group check comes first, so on the old driver the call aborts as an absent group.
    requireGroup(has_ARB_multitexture, "glActiveTextureARB");
    state.activeUnit = unitIndex(texture, "glActiveTextureARB");
  };
  glClientActiveTextureARB = [](GLenum texture) {
    requireGroup(has_ARB_multitexture, "glClientActiveTextureARB");
    state.clientUnit = unitIndex(texture, "glClientActiveTextureARB");
  };
  glMatrixMode = [](GLenum mode) { state.matrixMode = mode; };

  // Any cap is accepted; glIsEnabled and glGetBooleanv answer from the same set.
  glEnable = [](GLenum cap) { state.enabled.insert(cap); };
  glDisable = [](GLenum cap) { state.enabled.erase(cap); };
  glIsEnabled = [](GLenum cap) -> GLboolean { return state.enabled.count(cap) ? GL_TRUE : GL_FALSE; };
  glEnableClientState = [](GLenum cap) {
    if (ClientArray* array = clientArray(cap)) array->enabled = true;
  };
  glDisableClientState = [](GLenum cap) {
    if (ClientArray* array = clientArray(cap)) array->enabled = false;
  };

  glPixelStorei = [](GLenum pname, GLint value) {
    if (pname == GL_PACK_ALIGNMENT) state.packAlignment = value;
    if (pname == GL_UNPACK_ALIGNMENT) state.unpackAlignment = value;
  };
  // An unknown pname writes only out[0], as 0.
  glGetIntegerv = [](GLenum pname, GLint* out) {
    switch (pname) {
      case GL_MAX_TEXTURE_SIZE: out[0] = kMaxTextureSize; break;
      case GL_MAX_TEXTURE_UNITS_ARB: out[0] = state.driver == Driver::kCurrent ? kCurrentTextureUnits : 1; break;
      case GL_TEXTURE_BINDING_2D: out[0] = GLint(state.boundTexture[state.activeUnit]); break;
      case GL_PACK_ALIGNMENT: out[0] = state.packAlignment; break;
      case GL_UNPACK_ALIGNMENT: out[0] = state.unpackAlignment; break;
      case GL_MATRIX_MODE: out[0] = GLint(state.matrixMode); break;
      case GL_ACTIVE_TEXTURE_ARB: out[0] = GLint(GL_TEXTURE0_ARB) + state.activeUnit; break;
      // Both answer a fixed 640 x 480 rectangle at the origin.
      case GL_VIEWPORT:
      case GL_SCISSOR_BOX:
        out[0] = 0;
        out[1] = 0;
        out[2] = 640;
        out[3] = 480;
        break;
      default: out[0] = 0; break;
    }
  };
  glGetFloatv = [](GLenum pname, GLfloat* out) {
    switch (pname) {
      case GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT: out[0] = kMaxAnisotropy; break;
      case GL_MODELVIEW_MATRIX:
      case GL_PROJECTION_MATRIX:
      case GL_TEXTURE_MATRIX:
        // Indices 0, 5, 10 and 15 are the diagonal, so every matrix queried is the identity.
        for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        break;
      default: out[0] = 0.0f; break;
    }
  };
  // Any pname is looked up among the enables, so non-cap queries answer false.
  glGetBooleanv = [](GLenum pname, GLboolean* out) { out[0] = state.enabled.count(pname) ? GL_TRUE : GL_FALSE; };
  glGetTexLevelParameteriv = [](GLenum, GLint, GLenum pname, GLint* out) {
    switch (pname) {
      case GL_TEXTURE_RED_SIZE:
      case GL_TEXTURE_GREEN_SIZE:
      case GL_TEXTURE_BLUE_SIZE:
      case GL_TEXTURE_ALPHA_SIZE:
      case GL_TEXTURE_LUMINANCE_SIZE: out[0] = 8; break;  // bits
      default: out[0] = 0; break;
    }
  };
  glGetString = [](GLenum name) -> const GLubyte* {
    switch (name) {
      case GL_VENDOR: return reinterpret_cast<const GLubyte*>("fuzz");
      case GL_RENDERER: return reinterpret_cast<const GLubyte*>("stub GL");
      case GL_VERSION: return reinterpret_cast<const GLubyte*>("1.3.0");
      case GL_EXTENSIONS: return reinterpret_cast<const GLubyte*>("");
      default: return nullptr;
    }
  };

  // Pixels: read what is uploaded, write what is read back.
  glTexImage2D = [](GLenum, GLint, GLint, GLsizei width, GLsizei height, GLint, GLenum format, GLenum type,
                    const void* pixels) {
    // Null pixels only allocate storage, so nothing is read; a refused format gives 0 bytes and
    // reads nothing either.
    if (pixels) readBytes(pixels, pictureBytes(width, height, format, type, state.unpackAlignment));
  };
  glTexSubImage2D = [](GLenum, GLint, GLint, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type,
                       const void* pixels) {
    if (pixels) readBytes(pixels, pictureBytes(width, height, format, type, state.unpackAlignment));
  };
  glReadPixels = [](GLint, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    // Read-back uses the pack alignment, while uploads use the unpack one.
    if (pixels) writeBytes(pixels, pictureBytes(width, height, format, type, state.packAlignment));
  };
  gluScaleImage = [](GLenum format, GLsizei wIn, GLsizei hIn, GLenum typeIn, const void* in, GLsizei wOut,
                     GLsizei hOut, GLenum typeOut, void* out) -> GLint {
    const size_t inBytes = pictureBytes(wIn, hIn, format, typeIn, state.unpackAlignment);
    const size_t outBytes = pictureBytes(wOut, hOut, format, typeOut, state.packAlignment);
    // Any refused size or null buffer returns the error before either buffer is touched.
    if (inBytes == 0 || outBytes == 0 || !in || !out) return GLU_INVALID_VALUE;
    readBytes(in, inBytes);
    writeBytes(out, outBytes);
    return 0;
  };
  gluBuild2DMipmaps = [](GLenum, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type,
                         const void* pixels) -> GLint {
    const size_t bytes = pictureBytes(width, height, format, type, state.unpackAlignment);
    if (bytes == 0 || !pixels) return GLU_INVALID_VALUE;
    readBytes(pixels, bytes);
    return 0;
  };

  // Client arrays and draws.
  glVertexPointer = [](GLint size, GLenum type, GLsizei stride, const void* pointer) {
    // Setting a pointer keeps the array's enabled flag.
    state.vertices = {state.vertices.enabled, size, type, stride, pointer};
  };
  glNormalPointer = [](GLenum type, GLsizei stride, const void* pointer) {
    state.normals = {state.normals.enabled, 3, type, stride, pointer};
  };
  glColorPointer = [](GLint size, GLenum type, GLsizei stride, const void* pointer) {
    state.colours = {state.colours.enabled, size, type, stride, pointer};
  };
  glTexCoordPointer = [](GLint size, GLenum type, GLsizei stride, const void* pointer) {
    ClientArray& array = state.texCoords[state.clientUnit];
    array = {array.enabled, size, type, stride, pointer};
  };
  glDrawArrays = [](GLenum, GLint first, GLsizei count) {
    // A negative first or a count of 0 or below draws nothing.
    if (first < 0 || count <= 0) return;
    // The last vertex is inclusive: first 5, count 3 reads vertices 5 to 7.
    readVertices(size_t(first), size_t(first) + size_t(count) - 1);
  };
  glDrawElements = [](GLenum, GLsizei count, GLenum type, const void* indices) {
    size_t lowest = 0, highest = 0;
    // Only the span from the smallest to the largest index is read, as a driver could fetch all of
    // it.
    if (readIndices(count, type, indices, lowest, highest, "glDrawElements")) readVertices(lowest, highest);
  };
  glDrawRangeElementsEXT = [](GLenum, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
    requireGroup(has_EXT_draw_range_elements, "glDrawRangeElementsEXT");
    // The range is checked before the indices are read.
    if (end < start) fault("a range that ends before it starts", "glDrawRangeElementsEXT");
    size_t lowest = 0, highest = 0;
    if (!readIndices(count, type, indices, lowest, highest, "glDrawRangeElementsEXT")) return;
    // Indices outside the promised range abort, even though a driver might not fault on them.
    if (lowest < start || highest > end) fault("an index outside the range given", "glDrawRangeElementsEXT");
    // A driver may fetch the whole range.
    readVertices(start, end);
  };
}

}  // namespace

void install(Driver driver) {
  // Assigning a fresh State clears names, bindings, enables and arrays from any earlier run.
  state = State();
  state.driver = driver;
  const std::span<const std::string_view> groups =
      driver == Driver::kCurrent ? std::span<const std::string_view>(kCurrentGroups) : kOldGroups;
  // A group is present only when its probe name is in the chosen list; every other flag becomes 0.
  for (const GLGroupInfo& group : glGroups()) {
    *group.flag = std::find(groups.begin(), groups.end(), group.probeName) != groups.end() ? 1 : 0;
  }
  // Defaults first, so the answers that follow overwrite their slots.
  installDefaults();
  installAnswers();
}

// Names generated and not yet deleted since the last install.
size_t liveTextureNames() { return state.liveTextures.size(); }

}  // namespace stub_gl
