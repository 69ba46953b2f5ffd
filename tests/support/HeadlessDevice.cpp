/*
 * openHeadlessDevice resets the GL binding and the render state cache, opens the surface, then
 * builds the engine device on its device context, turning each failure into a reason text.
 * closeHeadlessDevice tears down in reverse and resets both again, so each test starts from the
 * same state.
 */
#include "tests/support/HeadlessDevice.h"

#include "render/GLBinding.h"
#include "render/LensFlare.h"
#include "render/RenderStateCache.h"

std::string openHeadlessDevice(int width, int height, std::unique_ptr<platform::HeadlessSurface>& surface,
                               std::unique_ptr<KV_3Ddevice>& device) {
  resetGLBinding();
  resetRenderStateCache();
  std::string error;
  surface = platform::HeadlessSurface::open(width, height, &error);
  if (!surface) return "no headless OpenGL: " + error;
  try {
    device = std::make_unique<KV_3Ddevice>(surface->deviceContext());
  } catch (KV_3Ddevice::EError e) {
    return "no OpenGL device on the headless surface: EError " + std::to_string(int(e));
  }
  return {};
}

void closeHeadlessDevice(std::unique_ptr<platform::HeadlessSurface>& surface, std::unique_ptr<KV_3Ddevice>& device) {
  if (device) {
    releaseLensFlares();
    device->release();
  }
  device.reset();
  surface.reset();
  resetGLBinding();
  resetRenderStateCache();
}
