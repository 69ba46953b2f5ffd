/*
 * Draws a frame of fixed size into an off-screen framebuffer with RGBA8 colour and depth-stencil
 * renderbuffers, then stretches it into the window with bars around it that keep its proportions.
 * create loads the needed GL entry points through the loader and builds the objects. bind makes
 * the framebuffer the drawing target. present clears the window to black and blits the frame into
 * the rectangle from fitFrame. destroy deletes the objects. Every call needs a current GL context.
 */
#include "platform/ScaledFrame.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The few GL names the presentation needs, with their standard values.
using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLbitfield = unsigned int;
using GLboolean = unsigned char;
using GLfloat = float;

constexpr GLenum kFramebuffer = 0x8D40;
constexpr GLenum kReadFramebuffer = 0x8CA8;
constexpr GLenum kDrawFramebuffer = 0x8CA9;
constexpr GLenum kRenderbuffer = 0x8D41;
constexpr GLenum kColorAttachment0 = 0x8CE0;
constexpr GLenum kDepthStencilAttachment = 0x821A;
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kRgba8 = 0x8058;
constexpr GLenum kDepth24Stencil8 = 0x88F0;
constexpr GLenum kScissorTest = 0x0C11;
constexpr GLenum kColorWritemask = 0x0C23;
constexpr GLenum kColorClearValue = 0x0C22;
constexpr GLbitfield kColorBufferBit = 0x4000;
constexpr GLenum kLinear = 0x2601;

}  // namespace

// One pointer per GL entry point used, filled by create; destroy treats a null gl_ as nothing left
// to delete.
struct ScaledFrame::Functions {
  void (*genFramebuffers)(GLsizei, GLuint*);
  void (*deleteFramebuffers)(GLsizei, const GLuint*);
  void (*bindFramebuffer)(GLenum, GLuint);
  void (*genRenderbuffers)(GLsizei, GLuint*);
  void (*deleteRenderbuffers)(GLsizei, const GLuint*);
  void (*bindRenderbuffer)(GLenum, GLuint);
  void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
  void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
  GLenum (*checkFramebufferStatus)(GLenum);
  void (*blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
  GLboolean (*isEnabled)(GLenum);
  void (*enable)(GLenum);
  void (*disable)(GLenum);
  void (*getBooleanv)(GLenum, GLboolean*);
  void (*getFloatv)(GLenum, GLfloat*);
  void (*colorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
  void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void (*clear)(GLbitfield);
};

ScaledRect fitFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
  if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {0, 0, 0, 0};
  // The smaller ratio keeps the whole frame visible. An 800x600 frame in a 1920x1080 window scales
  // by 1.8 (not 2.4), giving 1440x1080 at x 240, y 0.
  const double scale = std::min(static_cast<double>(windowWidth) / frameWidth,
                                static_cast<double>(windowHeight) / frameHeight);
  // The clamp keeps at least one pixel after rounding and never more than the window.
  const int width = std::clamp(static_cast<int>(std::lround(frameWidth * scale)), 1, windowWidth);
  const int height = std::clamp(static_cast<int>(std::lround(frameHeight * scale)), 1, windowHeight);
  // Integer division rounds down, so an odd leftover pixel goes to the right or top bar.
  return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

ScaledFrame::ScaledFrame(int width, int height) : width_(width), height_(height) {}

ScaledFrame::~ScaledFrame() = default;

bool ScaledFrame::create(ProcLoader loader, std::string& error) {
  auto gl = std::make_unique<Functions>();
  struct Entry {
    const char* name;
    void** slot;
  };
  const Entry entries[] = {
      {"glGenFramebuffers", reinterpret_cast<void**>(&gl->genFramebuffers)},
      {"glDeleteFramebuffers", reinterpret_cast<void**>(&gl->deleteFramebuffers)},
      {"glBindFramebuffer", reinterpret_cast<void**>(&gl->bindFramebuffer)},
      {"glGenRenderbuffers", reinterpret_cast<void**>(&gl->genRenderbuffers)},
      {"glDeleteRenderbuffers", reinterpret_cast<void**>(&gl->deleteRenderbuffers)},
      {"glBindRenderbuffer", reinterpret_cast<void**>(&gl->bindRenderbuffer)},
      {"glRenderbufferStorage", reinterpret_cast<void**>(&gl->renderbufferStorage)},
      {"glFramebufferRenderbuffer", reinterpret_cast<void**>(&gl->framebufferRenderbuffer)},
      {"glCheckFramebufferStatus", reinterpret_cast<void**>(&gl->checkFramebufferStatus)},
      {"glBlitFramebuffer", reinterpret_cast<void**>(&gl->blitFramebuffer)},
      {"glIsEnabled", reinterpret_cast<void**>(&gl->isEnabled)},
      {"glEnable", reinterpret_cast<void**>(&gl->enable)},
      {"glDisable", reinterpret_cast<void**>(&gl->disable)},
      {"glGetBooleanv", reinterpret_cast<void**>(&gl->getBooleanv)},
      {"glGetFloatv", reinterpret_cast<void**>(&gl->getFloatv)},
      {"glColorMask", reinterpret_cast<void**>(&gl->colorMask)},
      {"glClearColor", reinterpret_cast<void**>(&gl->clearColor)},
      {"glClear", reinterpret_cast<void**>(&gl->clear)},
  };
  // The first missing entry point fails create with its name in `error`, before any GL object
  // exists; the local table is then dropped.
  for (const Entry& entry : entries) {
    *entry.slot = loader(entry.name);
    if (!*entry.slot) {
      error = std::string("the OpenGL driver has no ") + entry.name + " to draw the frame off screen";
      return false;
    }
  }
  gl->genFramebuffers(1, &framebuffer_);
  gl->genRenderbuffers(1, &colour_);
  gl->genRenderbuffers(1, &depthStencil_);
  gl->bindRenderbuffer(kRenderbuffer, colour_);
  gl->renderbufferStorage(kRenderbuffer, kRgba8, width_, height_);
  gl->bindRenderbuffer(kRenderbuffer, depthStencil_);
  gl->renderbufferStorage(kRenderbuffer, kDepth24Stencil8, width_, height_);
  gl->bindRenderbuffer(kRenderbuffer, 0);
  // The framebuffer is left bound on success, so drawing straight after create already goes to the
  // frame.
  gl->bindFramebuffer(kFramebuffer, framebuffer_);
  gl->framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, colour_);
  gl->framebufferRenderbuffer(kFramebuffer, kDepthStencilAttachment, kRenderbuffer, depthStencil_);
  const GLenum status = gl->checkFramebufferStatus(kFramebuffer);
  // Stored before the status check so that destroy can delete the objects just made when the
  // framebuffer is incomplete.
  gl_ = std::move(gl);
  if (status != kFramebufferComplete) {
    error = "the OpenGL driver refuses an off-screen frame of " + std::to_string(width_) + "x" +
            std::to_string(height_) + " (status " + std::to_string(status) + ")";
    destroy();
    return false;
  }
  return true;
}

void ScaledFrame::bind() const {
  if (created()) gl_->bindFramebuffer(kFramebuffer, framebuffer_);
}

void ScaledFrame::present(int windowWidth, int windowHeight) const {
  if (!created()) return;
  const Functions& gl = *gl_;
  // The clear of the bars and the blit obey the scissor test and the colour
  // mask: both are set for them and put back afterwards.
  const GLboolean scissor = gl.isEnabled(kScissorTest);
  GLboolean mask[4] = {1, 1, 1, 1};
  GLfloat clearColour[4] = {0, 0, 0, 0};
  gl.getBooleanv(kColorWritemask, mask);
  gl.getFloatv(kColorClearValue, clearColour);
  if (scissor) gl.disable(kScissorTest);
  gl.colorMask(1, 1, 1, 1);

  // Reads from the frame and draws to the window's default framebuffer; the black clear fills the
  // bars left around the fitted rectangle.
  gl.bindFramebuffer(kDrawFramebuffer, 0);
  gl.bindFramebuffer(kReadFramebuffer, framebuffer_);
  gl.clearColor(0, 0, 0, 1);
  gl.clear(kColorBufferBit);
  const ScaledRect to = fitFrame(width_, height_, windowWidth, windowHeight);
  gl.blitFramebuffer(0, 0, width_, height_, to.x, to.y, to.x + to.width, to.y + to.height, kColorBufferBit, kLinear);

  // Restores the clear colour and mask read above. The draw target stays the window, so bind must
  // be called again before the next frame is drawn.
  gl.clearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  gl.colorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) gl.enable(kScissorTest);
}

void ScaledFrame::destroy() {
  if (!gl_) return;
  gl_->bindFramebuffer(kFramebuffer, 0);
  if (framebuffer_) gl_->deleteFramebuffers(1, &framebuffer_);
  // glDeleteRenderbuffers ignores zero names, so objects that were never made cause no error.
  const GLuint renderbuffers[2] = {colour_, depthStencil_};
  gl_->deleteRenderbuffers(2, renderbuffers);
  framebuffer_ = colour_ = depthStencil_ = 0;
  // Resetting gl_ makes a later destroy return at once.
  gl_.reset();
}

}  // namespace platform
