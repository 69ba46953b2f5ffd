#pragma once
// The show's frame drawn off screen and presented scaled on a window that
// runs at another size: when a display cannot switch to the show's mode, the
// window takes the desktop's mode, the show draws into a framebuffer object
// of its own size (same colour, alpha, depth and stencil bits as the window
// it asked for) and each presentation scales that frame to fit the window,
// aspect kept, with black bars. The show itself sees its usual screen.
//
// Every operation needs the context the frame was made in to be current.
// Entry points come through the loader given at creation, so this file
// includes no GL or window-system header.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Where `frame` lands inside a window of `window` size: the largest
// rectangle of the frame's aspect that fits, centred. Pixels.
struct ScaledRect {
  int x, y, width, height;  // pixels, from the bottom left
  bool operator==(const ScaledRect& other) const = default;
};
ScaledRect fitFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

class ScaledFrame {
 public:
  using ProcLoader = void* (*)(const char* name);

  ScaledFrame(int width, int height);
  ~ScaledFrame();  // the GL objects go with destroy() or with their context
  ScaledFrame(const ScaledFrame&) = delete;
  ScaledFrame& operator=(const ScaledFrame&) = delete;

  // Makes the framebuffer in the current context and binds it; false with
  // the reason when the driver has no framebuffer objects or refuses them.
  bool create(ProcLoader loader, std::string& error);
  bool created() const { return framebuffer_ != 0; }
  // Binds the frame for drawing and reading again.
  void bind() const;
  // Scales the frame onto the window's back buffer (bars black), ready for
  // the swap, leaving every other state as it found it. The frame is bound
  // again by bind() after the swap.
  void present(int windowWidth, int windowHeight) const;
  // Deletes the GL objects; the default framebuffer is bound afterwards.
  void destroy();

  int width() const { return width_; }    // pixels
  int height() const { return height_; }  // pixels

 private:
  struct Functions;
  std::unique_ptr<Functions> gl_;  // owned: the entry points, once created
  int width_;                      // pixels
  int height_;                     // pixels
  uint32_t framebuffer_ = 0;       // GL name, 0 until created
  uint32_t colour_ = 0;            // GL name of the RGBA8 renderbuffer
  uint32_t depthStencil_ = 0;      // GL name of the packed depth 24 + stencil 8 renderbuffer
};

}  // namespace platform
