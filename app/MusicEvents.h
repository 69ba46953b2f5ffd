#pragma once
// The timeline event that switches the music from the show stream to a
// module at a scheduled time.

#include <string>

#include "show/TimeLine.h"

class EvtStartMusic : public krv::TimeLineEvent {
 public:
  EvtStartMusic(float time, std::string fileName) : TimeLineEvent(time), fileName_(std::move(fileName)) {}
  EvtStartMusic(krv::TimeLine& line, float time, std::string fileName)
      : TimeLineEvent(line, time), fileName_(std::move(fileName)) {}
  // Closes the show stream, then loads and plays the module, noting its
  // show time for positionMusic.
  void fire(float showTime) override;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};
