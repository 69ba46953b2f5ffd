// Drawing the per-material buckets in sorted material order: it walks the
// scene's materials, so it lives with the scene, above the buckets' header.
#include "render/RetainedModeData.h"

#include <algorithm>
#include <vector>

#include "core/RadixSort.h"
#include "render/Camera.h"
#include "render/FrameState.h"
#include "render/GL.h"
#include "scene/Scene.h"
#include "scene/Surface.h"

void RetainedModeData::draw(const Camera& camera) {
  // The stencil test is the caller's: a scene brush may confine the scene.
  krv::setFrameStateKeepingStencil();
  krv::loadCameraMatrices(camera);

  // One bucket per material; a scene that lost materials since the buckets
  // were made only draws those it still has.
  const uint32_t count =
      uint32_t(scene ? std::min(buckets.size(), scene->materials().size()) : 0);
  std::vector<int32_t> transparent(count), layer1(count), layer2(count);
  for (uint32_t i = 0; i < count; ++i) {
    const Surface* material = scene->materials()[i];
    transparent[i] = material->isTransparent() ? 1 : 0;
    layer1[i] = material->layerTexture(1);
    layer2[i] = material->layerTexture(2);
  }
  // Least significant key first: each stable pass keeps the order of the one
  // before among equal keys. Signed keys put "no texture" (-1) first.
  RadixSort sorter;
  sorter.sort(transparent.data(), count).sort(layer1.data(), count).sort(layer2.data(), count);

  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t i = sorter.ranks()[n];
    Bucket& bucket = buckets[i];
    if (bucket.empty()) continue;
    scene->materials()[i]->draw(bucket, 0);
    bucket.clear();
  }
  // Entries that had no material to draw them are dropped as well.
  for (Bucket& bucket : buckets) bucket.clear();
}
