#include "app/ShowSeek.h"

#include "app/Music.h"
#include "core/Log.h"
#include "show/SceneStock.h"
#include "show/TimeLine.h"

namespace krv {

void reachShowTime(float showTime) {
  timeLine().advance(showTime);
  if (!sceneStock().waitForLoads(kSceneLoadWaitMs)) log("Error !! a scene still loads after %u ms\n", kSceneLoadWaitMs);
}

void startShowAt(float showTime) {
  reachShowTime(showTime);
  positionMusic(showTime);
}

}  // namespace krv
