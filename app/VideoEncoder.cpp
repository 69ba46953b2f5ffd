/*
 * Runs ffmpeg as a child process and feeds it raw RGB24 frames through a pipe to its standard
 * input, optionally adding an audio file, to produce an H.264 file. Calls go start, then write
 * once per frame, then finish. The pid in child_, the write end in pipe_ and the frame size in
 * frameBytes_ are set by start and cleared by finish. The destructor ends and reaps a child that
 * was never finished.
 */
#include "app/VideoEncoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace krv {

namespace {

constexpr const char* kProgram = "ffmpeg";

std::string describeStatus(int status) {
  // Decodes a waitpid status into a one-line reason.
  if (WIFEXITED(status)) return "ffmpeg ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
  return "ffmpeg ended abnormally";
}

}  // namespace

// argv[0] is the program name; the raw video is input 0 from the pipe and the audio file, if any,
// input 1, which the -map options select.
std::vector<std::string> VideoEncoder::arguments(const Settings& settings) {
  char size[32];
  std::snprintf(size, sizeof size, "%dx%d", settings.width, settings.height);
  char rate[32];
  // %.6g writes 30 as "30" and 29.97 as "29.97".
  std::snprintf(rate, sizeof rate, "%.6g", settings.fps);
  std::vector<std::string> args = {kProgram, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", rate, "-i", "pipe:0"};
  if (!settings.audioFile.empty()) {
    // "file:" keeps a name that starts with a dash or names a protocol a
    // plain file name.
    args.insert(args.end(), {"-i", "file:" + settings.audioFile});
  }
  args.insert(args.end(), {"-map", "0:v"});
  if (!settings.audioFile.empty()) args.insert(args.end(), {"-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                           "-movflags", "+faststart", "file:" + settings.output});
  return args;
}

bool VideoEncoder::start(const Settings& settings, std::string& error) {
  if (child_ != -1) {
    error = "the encoder already runs";
    return false;
  }
  int fds[2];
  // O_CLOEXEC keeps the child from inheriting the write end, which would stop ffmpeg ever seeing
  // end of input; the dup2 onto standard input gives the child a copy without that flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("no pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);

  const std::vector<std::string> args = arguments(settings);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t child = -1;
  // posix_spawnp searches PATH and returns its error number instead of setting errno, hence
  // strerror(spawned).
  const int spawned = ::posix_spawnp(&child, kProgram, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    error = std::string("ffmpeg cannot be started: ") + std::strerror(spawned) +
            " (install the ffmpeg package)";
    return false;
  }
  // A dead encoder shows as a write error, not as a signal ending the capture.
  ::signal(SIGPIPE, SIG_IGN);
  child_ = child;
  pipe_ = fds[1];
  // Three bytes per pixel, e.g. 1920x1080 gives 6220800 bytes.
  frameBytes_ = static_cast<size_t>(settings.width) * settings.height * 3;
  return true;
}

bool VideoEncoder::write(const std::vector<uint8_t>& rgb, std::string& error) {
  if (pipe_ < 0) {
    error = "the encoder is not running";
    return false;
  }
  if (rgb.size() != frameBytes_) {
    error = "a frame of the wrong size";
    return false;
  }
  const uint8_t* data = rgb.data();
  size_t left = rgb.size();
  // write may take fewer bytes than asked, so the loop resumes where it stopped and retries after
  // EINTR.
  while (left > 0) {
    const ssize_t written = ::write(pipe_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

bool VideoEncoder::finish(std::string& error) {
  if (pipe_ >= 0) {
    ::close(pipe_);
    pipe_ = -1;
  }
  if (child_ == -1) {
    error = "the encoder is not running";
    return false;
  }
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // Cleared even when waiting fails, so start can run again.
  child_ = -1;
  if (waited < 0) {
    error = std::string("ffmpeg cannot be waited for: ") + std::strerror(errno);
    return false;
  }
  // Only a normal exit with status 0 counts as success.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = describeStatus(status);
    return false;
  }
  return true;
}

VideoEncoder::~VideoEncoder() {
  // An unfinished encoder is terminated and reaped so no child is left behind.
  if (pipe_ >= 0) ::close(pipe_);
  if (child_ != -1) {
    ::kill(child_, SIGTERM);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace krv
