#include "app/ShowScript.h"

namespace krv {

void buildShow(bool /*backgroundLoading*/) {
  // The sections of the show are scheduled here as their scenes, meshes and
  // brushes become available; until then the show is black after the
  // loading picture.
}

}  // namespace krv
