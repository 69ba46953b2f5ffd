#pragma once
// The engine's device on a fresh headless surface, bound from a clean GL
// table: where the engine's GL tests start.

#include <memory>
#include <string>

#include "platform/Headless.h"
#include "render/KV_3Ddevice.h"

// Opens a width x height surface and the device on it into `surface` and
// `device`. Returns why it could not (for KRV_CANNOT_RUN), or an empty text.
std::string openHeadlessDevice(int width, int height, std::unique_ptr<platform::HeadlessSurface>& surface,
                               std::unique_ptr<KV_3Ddevice>& device);

// Releases the device's GL objects (and the lens flares' textures, which
// belong to its context), closes device and surface, and returns the GL table
// and the state cache to their start. Either may already be null.
void closeHeadlessDevice(std::unique_ptr<platform::HeadlessSurface>& surface, std::unique_ptr<KV_3Ddevice>& device);
