/*
 * Drives the show off-screen: open builds the surface, the device and the script, drawFrame
 * catches the show up to a time and draws it, and readFrame copies the pixels back. The device,
 * stocks and timeline are process-wide, so the destructor tears them down in reverse order of
 * building.
 */
#include "app/HeadlessShow.h"

#include <algorithm>

#include "app/FrameLoop.h"
#include "app/ShowDevice.h"
#include "app/ShowScript.h"
#include "app/ShowSeek.h"
#include "core/Log.h"
#include "platform/FrameMemory.h"
#include "platform/Headless.h"
#include "render/GL.h"
#include "render/GLBinding.h"
#include "render/KV_3Ddevice.h"
#include "render/RenderStateCache.h"
#include "show/SceneStock.h"
#include "show/TimeLine.h"

namespace krv {

std::unique_ptr<HeadlessShow> HeadlessShow::open(bool backgroundLoading, std::string* error) {
  // The device is process-wide, so a second show cannot coexist with the first.
  if (renderDevice) {
    if (error) *error = "a device is already open in this process";
    return nullptr;
  }
  std::unique_ptr<HeadlessShow> show(new HeadlessShow);
  std::string why;
  show->surface_ = platform::HeadlessSurface::open(kWidth, kHeight, &why);
  // Returning here destroys `show`, so its destructor runs; destroyShowDevice does nothing while
  // there is no device.
  if (!show->surface_) {
    if (error) *error = "no headless OpenGL: " + why;
    return nullptr;
  }
  if (!createShowDevice(show->surface_->deviceContext(), kWidth, kHeight, why)) {
    if (error) *error = why;
    show->surface_.reset();
    return nullptr;
  }
  platform::keepFrameMemory();
  buildShow(backgroundLoading);
  // Rewound so the first frame counts events from show time 0.
  timeLine().rewind();
  return show;
}

HeadlessShow::~HeadlessShow() {
  // The show lets go of its objects before the device that owns their OpenGL state goes, and the
  // device goes before its surface.
  releaseShow();
  destroyShowDevice();
  surface_.reset();
  resetGLBinding();
  resetRenderStateCache();
}

void HeadlessShow::drawFrame(float showTime) {
  // Fires the events up to `showTime` and awaits their loads, so the frame depends on the time
  // alone.
  reachShowTime(showTime);
  krv::drawFrame(showTime);
}

void HeadlessShow::finishFrame() const { glFinish(); }

std::vector<uint8_t> HeadlessShow::readFrame() const {
  std::vector<uint8_t> pixels;
  readFrame(pixels);
  return pixels;
}

void HeadlessShow::readFrame(std::vector<uint8_t>& pixels) const {
  // 800 x 600 x 3 = 1,440,000 bytes.
  pixels.resize(static_cast<size_t>(kWidth) * kHeight * 3);
  // Rows are read tightly packed, 2400 bytes each, with no padding between them.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL gives the bottom row first.
  for (int y = 0; y < kHeight / 2; ++y) {
    uint8_t* top = pixels.data() + static_cast<size_t>(y) * kWidth * 3;
    uint8_t* bottom = pixels.data() + static_cast<size_t>(kHeight - 1 - y) * kWidth * 3;
    std::swap_ranges(top, top + kWidth * 3, bottom);
  }
}

}  // namespace krv
