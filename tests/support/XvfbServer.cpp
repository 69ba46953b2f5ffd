/*
 * Starts a private Xvfb server for window tests and points the environment at it. The constructor
 * looks for Xvfb on PATH, forks, and execs it with -displayfd aimed at the write end of a pipe. It
 * then reads the display number from the read end until a line feed arrives or ten seconds pass.
 * After that it sets DISPLAY and two SDL variables, saving each earlier value in saved_. The
 * destructor restores those values in reverse order and stops the server with SIGTERM and waitpid.
 */
#include "tests/support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kStartTimeout = 10000;  // milliseconds
constexpr const char* kXvfb = "Xvfb";

// The first directory of PATH holding an executable Xvfb, or empty.
std::string findXvfb() {
  const char* path = std::getenv("PATH");
  // When PATH is unset, only these two directories are searched.
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With `<=`, the last directory is tried too; for "/a:/b" the loop tests "/a/Xvfb" and then
  // "/b/Xvfb", and stops once start is past the end.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + kXvfb;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string program = findXvfb();
  if (program.empty()) {
    error_ = "Xvfb is not installed (Debian package xvfb): window tests need it";
    return;
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    error_ = "cannot make a pipe for Xvfb";
    return;
  }
  // The parent's pid is taken before fork so the child can tell whether the parent died before
  // prctl took effect.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    error_ = "cannot fork for Xvfb";
    return;
  }
  if (pid == 0) {
    // The server goes when the test program does, even when it is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    close(pipeFds[0]);
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    // The pipe has no close-on-exec, so this descriptor number stays valid inside Xvfb after
    // execl.
    std::string fd = std::to_string(pipeFds[1]);
    // -noreset: without it the server resets when its last client leaves,
    // and refuses connections for a moment, between two tests.
    execl(program.c_str(), kXvfb, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    // Reached only when execl fails.
    _exit(127);
  }
  // Closing the parent's write end lets read return 0 if Xvfb exits without writing, which ends
  // the loop.
  close(pipeFds[1]);
  pid_ = pid;
  // Xvfb writes the display number and a line feed once it is ready.
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeout);
  while (number.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{pipeFds[0], POLLIN, 0};
    // The time left is worked out again on each pass, so partial reads never stretch the
    // ten-second limit.
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[16];
    ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  if (number.find('\n') == std::string::npos) {
    stop();
    error_ = "Xvfb did not start";
    return;
  }
  // For example, "99\n" becomes display ":99".
  number.erase(number.find('\n'));
  display_ = ":" + number;
  setEnvironment("DISPLAY", display_.c_str());
  setEnvironment("SDL_VIDEODRIVER", "x11");
  setEnvironment("SDL_AUDIODRIVER", "dummy");
}

XvfbServer::~XvfbServer() {
  // Going backwards means that if the same name was saved twice, the earliest value is the one
  // left in place.
  for (int i = savedCount_ - 1; i >= 0; --i) {
    if (saved_[i].value) {
      setenv(saved_[i].name.c_str(), saved_[i].value->c_str(), 1);
    } else {
      unsetenv(saved_[i].name.c_str());
    }
  }
  stop();
}

XvfbServer& XvfbServer::shared() {
  static XvfbServer server;
  return server;
}

void XvfbServer::setEnvironment(const char* name, const char* value) {
  const char* old = std::getenv(name);
  // saved_ holds three entries, exactly the number of setEnvironment calls the constructor makes.
  saved_[savedCount_++] = Saved{name, old ? std::optional<std::string>(old) : std::nullopt};
  setenv(name, value, 1);
}

void XvfbServer::stop() {
  // Setting pid_ to -1 makes later calls do nothing, including the destructor's call after a
  // failed start.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}
