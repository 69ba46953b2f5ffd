// The real show, headless at 800x600, on the content the content build wrote
// into the build folder: start-up time with every scene read in the
// foreground (the disclaimer answered Yes), then every frame of the show at a
// fixed step, timed to its end (glFinish), and summed up per section as the
// slowest and the median frame rate, beside a reference frame measured in the
// same run (a clear and one full-screen quad, really executed). Peak memory
// over the run at the end. Beside the slowest frame, the 1% column is the
// rate of the frame that 99% of the section's frames beat.
//
//   show_sections_bench [--step SECONDS] [--content FOLDER] [--slow MS]
//
// --slow lists, as they happen, the frames that take longer than MS.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessShow.h"
#include "app/ShowScript.h"
#include "render/GL.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTargetFps = 60.0;          // at the slowest frame of every section
constexpr double kTargetStartSeconds = 3.0;  // disclaimer answered to first frame
constexpr double kTargetPeakMb = 300.0;
constexpr int kReferenceFrames = 200;
constexpr float kShowEnd = 245.0f;  // seconds: a few seconds of the end picture

struct Section {
  const char* name;
  float start;  // seconds of show time
};

const Section kSections[] = {
    {"intro", krv::kSectionIntro},         {"shadows", krv::kSectionShadows},
    {"mosque", krv::kSectionMosque},       {"title and cubes", krv::kSectionCubes},
    {"metaballs", krv::kSectionMetaballs}, {"fireworks", krv::kSectionFireworks},
    {"finale", krv::kSectionFinale},       {"end picture", krv::kSectionEnd},
};
constexpr int kSectionCount = sizeof(kSections) / sizeof(kSections[0]);

int sectionOf(float time) {
  int section = 0;
  for (int i = 0; i < kSectionCount; ++i)
    if (time >= kSections[i].start) section = i;
  return section;
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The value below which `fraction` of the values lie.
double quantile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
  return values[at];
}

double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

// One frame that llvmpipe really draws: a clear followed by a full-screen
// quad (a clear with nothing drawn after it is merged away on a pbuffer).
void referenceFrame() {
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glColor4f(0.8f, 0.6f, 0.4f, 1.0f);
  glBegin(GL_QUADS);
  glVertex3f(-1, -1, 0);
  glVertex3f(-1, 1, 0);
  glVertex3f(1, 1, 0);
  glVertex3f(1, -1, 0);
  glEnd();
  glFinish();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
  glMatrixMode(static_cast<GLenum>(mode));
}

}  // namespace

int main(int argc, char** argv) {
  float step = 1.0f / 60.0f;
  double slowMs = 0.0;  // 0: list no frame
  std::string content = KRV_SHOW_CONTENT_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--step") == 0 && i + 1 < argc) {
      step = static_cast<float>(std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "--slow") == 0 && i + 1 < argc) {
      slowMs = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--content") == 0 && i + 1 < argc) {
      content = argv[++i];
    } else {
      std::fprintf(stderr, "usage: show_sections_bench [--step SECONDS] [--content FOLDER] [--slow MS]\n");
      return 2;
    }
  }
  if (!(step > 0.0f)) {
    std::fprintf(stderr, "show_sections_bench: the step must be positive\n");
    return 2;
  }
  std::error_code failure;
  std::filesystem::current_path(content, failure);
  if (failure || !std::filesystem::exists("demo/mosquee.krv")) {
    std::fprintf(stderr, "show_sections_bench: no show content in %s (build it with 'ninja content')\n",
                 content.c_str());
    return 1;
  }

  const Clock::time_point startUp = Clock::now();
  std::string error;
  std::unique_ptr<krv::HeadlessShow> show = krv::HeadlessShow::open(false, &error);
  if (!show) {
    std::fprintf(stderr, "show_sections_bench: %s\n", error.c_str());
    return 1;
  }
  show->drawFrame(0.0f);
  glFinish();
  const double startSeconds = seconds(startUp);

  std::vector<double> reference;
  for (int i = 0; i < kReferenceFrames; ++i) {
    const Clock::time_point start = Clock::now();
    referenceFrame();
    reference.push_back(seconds(start));
  }
  const double referenceFps = 1.0 / median(reference);

  std::vector<double> frameTimes[kSectionCount];
  float slowestAt[kSectionCount] = {};  // show time of each section's slowest frame
  double slowestTime[kSectionCount] = {};
  for (long frame = 1;; ++frame) {
    const float time = static_cast<float>(frame) * step;
    if (time > kShowEnd) break;
    const Clock::time_point start = Clock::now();
    show->drawFrame(time);
    glFinish();
    const double spent = seconds(start);
    const int section = sectionOf(time);
    frameTimes[section].push_back(spent);
    if (slowMs > 0.0 && spent * 1000.0 > slowMs)
      std::fprintf(stderr, "slow frame at %.3f s: %.1f ms\n", time, spent * 1000.0);
    if (spent > slowestTime[section]) {
      slowestTime[section] = spent;
      slowestAt[section] = time;
    }
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;

  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("reference frame (clear + full-screen quad): %.1f frames/s\n\n", referenceFps);
  std::printf("%-16s %7s %12s %9s %9s %12s %10s %10s  %s\n", "section", "frames", "slowest f/s", "at (s)", "1% f/s",
              "median f/s", "slowest/ref", "median/ref", "60 f/s at slowest");
  bool allMet = true;
  for (int i = 0; i < kSectionCount; ++i) {
    const std::vector<double>& times = frameTimes[i];
    if (times.empty()) continue;
    const double slowest = 1.0 / *std::max_element(times.begin(), times.end());
    const double typical = 1.0 / median(times);
    const bool met = slowest >= kTargetFps;
    allMet = allMet && met;
    const double onePercent = 1.0 / quantile(times, 0.99);  // the slowest 1% of frames run at most this fast
    std::printf("%-16s %7zu %12.1f %9.2f %9.1f %12.1f %9.2fx %9.2fx  %s\n", kSections[i].name, times.size(), slowest,
                slowestAt[i], onePercent, typical, slowest / referenceFps, typical / referenceFps,
                met ? "met" : "MISSED");
  }
  std::printf("\nstart-up, every scene in the foreground: %.2f s (target under %.0f s: %s)\n", startSeconds,
              kTargetStartSeconds, startSeconds < kTargetStartSeconds ? "met" : "MISSED");
  std::printf("peak memory: %.1f MB (target under %.0f MB: %s)\n", peakMb, kTargetPeakMb,
              peakMb < kTargetPeakMb ? "met" : "MISSED");
  std::printf("every section at %.0f f/s at its slowest frame: %s\n", kTargetFps, allMet ? "met" : "MISSED");
  show.reset();
  return 0;
}
