#include "app/ShowSeek.h"

#include "app/Music.h"
#include "brushes/BrushScene.h"
#include "core/Log.h"
#include "show/SceneStock.h"
#include "show/TimeLine.h"

namespace krv {

void reachShowTime(float showTime) {
  timeLine().advance(showTime);
  // A scene still loading is waited for as long as a scene brush would.
  constexpr uint32_t kWaitMs = BrushScene::kLoadWaitMs;
  if (!sceneStock().waitForLoads(kWaitMs)) log("Error !! a scene still loads after %u ms\n", unsigned(kWaitMs));
}

void startShowAt(float showTime) {
  reachShowTime(showTime);
  positionMusic(showTime);
}

}  // namespace krv
