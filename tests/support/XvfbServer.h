#pragma once
// A private X server for tests of the window path: Xvfb on a free display
// number (it picks one itself through -displayfd), 1024x768 (or a size given)
// at 24 bits, no TCP. While it runs, DISPLAY names it and SDL is told to use X11 with the
// dummy audio driver; the previous values come back when it stops.
//
//   XvfbServer& x = XvfbServer::shared();
//   if (!x.running()) KRV_CANNOT_RUN(x.error());

#include <sys/types.h>

#include <optional>
#include <string>

class XvfbServer {
 public:
  // Starts the server with a screen of `width` x `height` pixels and waits
  // (up to 10 s) until it takes connections.
  explicit XvfbServer(int width = 1024, int height = 768);
  // Stops the server and restores the environment.
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // One server for the whole test program, started on first use.
  static XvfbServer& shared();

  bool running() const { return pid_ > 0; }
  // Why it is not running ("Xvfb is not installed", ...).
  const std::string& error() const { return error_; }
  // ":N".
  const std::string& display() const { return display_; }

 private:
  void setEnvironment(const char* name, const char* value);
  void stop();

  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
  // Environment variables as they were before, to put back.
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  Saved saved_[3];
  int savedCount_ = 0;
};
