/*
 * Creates and destroys the process-wide render device, turning an error code thrown by its
 * constructor into a readable reason.
 */
#include "app/ShowDevice.h"

#include "render/KV_3Ddevice.h"
#include "render/RenderSize.h"
#include "scene/PersistentClasses.h"

namespace krv {
namespace {

// Any code not listed falls through to the generic reason after the switch.
const char* deviceErrorReason(KV_3Ddevice::EError error) {
  switch (error) {
    case KV_3Ddevice::kBindingFailed: return "the OpenGL libraries or their core entry points cannot be loaded";
    case KV_3Ddevice::kPixelFormatFailed:
      return "no pixel format with 32-bit colour, 8-bit alpha, 24-bit depth and 8-bit stencil can be set";
  }
  return "the OpenGL device cannot be created";
}

}  // namespace

bool createShowDevice(HDC drawable, int width, int height, std::string& reason) {
  // The render size is recorded before the device is made, so it stays set even when creation
  // fails.
  renderWidth = width;
  renderHeight = height;
  try {
    renderDevice = new KV_3Ddevice(drawable);
  } catch (KV_3Ddevice::EError error) {
    reason = std::string("the OpenGL device could not be created (error ") + std::to_string(static_cast<int>(error)) +
             "): " + deviceErrorReason(error);
    return false;
  }
  // The factories are registered only once a device exists.
  registerPersistentClasses();
  return true;
}

void destroyShowDevice() {
  if (!renderDevice) return;
  renderDevice->release();
  delete renderDevice;
  // Nulling it lets this be called again safely and lets HeadlessShow::open's check pass later.
  renderDevice = nullptr;
}

}  // namespace krv
