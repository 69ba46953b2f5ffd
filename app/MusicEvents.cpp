/*
 * Fires the timeline's switch from the show stream to a module.
 */
#include "app/MusicEvents.h"

#include "app/Music.h"

void EvtStartMusic::fire(float) {
  krv::closeStream();
  krv::playModule(fileName_.c_str());
  krv::setModuleShowStart(time());
}
