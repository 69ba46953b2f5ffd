#include "content/SceneSource.h"

namespace content {

SceneSource buildFireworks() {
  SceneSource source;
  source.name = "Artifice";
  LwsObject o;
  o.file = "cube.lwo";
  o.motion = LwsMotion::still({0, 0, 5});
  source.scene.objects.push_back(o);
  std::vector<BakeSurface> surfaces(1);
  surfaces[0].name = "Cube";
  source.objects.push_back({"cube.lwo", bakeObject(makeBox({-1, -1, -1}, {1, 1, 1}), surfaces, BakeLighting{})});
  for (int i = 0; i < 4; ++i) {
    LwsCamera c;
    c.motion = LwsMotion::still({0, 0, 0}, {0, 0, 0}, false);
    source.scene.cameras.push_back(c);
  }
  return source;
}

}  // namespace content
