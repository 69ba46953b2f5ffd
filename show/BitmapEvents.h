#pragma once
// The timeline events that fill and empty the bitmap stock.

#include <string>

#include "show/TimeLine.h"

namespace krv {

// Loads a picture into the bitmap stock as a backdrop (colour) texture.
class EvtLoadBitmapBackdrop : public TimeLineEvent {
 public:
  EvtLoadBitmapBackdrop(float time, std::string fileName);
  EvtLoadBitmapBackdrop(TimeLine& line, float time, std::string fileName);
  void fire(float showTime) override;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// Loads a picture into the bitmap stock as an 8-bit alpha texture.
class EvtLoadBitmapAlpha : public TimeLineEvent {
 public:
  EvtLoadBitmapAlpha(float time, std::string fileName);
  EvtLoadBitmapAlpha(TimeLine& line, float time, std::string fileName);
  void fire(float showTime) override;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// Releases the texture of that name from the bitmap stock.
class EvtUnloadBitmap : public TimeLineEvent {
 public:
  EvtUnloadBitmap(float time, std::string fileName);
  EvtUnloadBitmap(TimeLine& line, float time, std::string fileName);
  void fire(float showTime) override;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

}  // namespace krv
