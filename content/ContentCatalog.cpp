/*
 * Builds the list of generated files, each one pairing an output path and kind with a function
 * that makes its bytes only when it is called. Pictures are painted onto canvases and encoded
 * through ImageFile. Objects go through writeLwo. Modules are arranged, written as XM and
 * test-played to check their level. All items of one scene share a single SceneSource built when
 * the catalogue is listed. The soundtrack is rendered, checked against the show's section times
 * and minimum length, levelled and encoded to MP3, and it reports progress across both stages.
 * pathMatches lets a caller pick items by path.
 */
#include "content/ContentCatalog.h"

#include <fnmatch.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "content/ImageFile.h"
#include "content/ModulePlayer.h"
#include "content/Mp3Encoder.h"
#include "content/Music.h"
#include "content/LwoWriter.h"
#include "content/Objects.h"
#include "content/Pictures.h"
#include "content/SceneSource.h"
#include "content/XmWriter.h"

namespace content {

namespace {

ContentItem colourPicture(std::string path, Canvas (*paint)()) {
  // The function pointer is captured by value, and the picture is painted anew each time make
  // runs; the progress argument is ignored.
  return {std::move(path), ContentKind::ColourPicture, [paint](const Progress&) { return encodeColourJpeg(paint()); }};
}

ContentItem flare(const char* name, FlareShape shape) {
  // Flares go under kDataPrefix rather than "demo/", so the generator can redirect them.
  return {std::string(kDataPrefix) + name, ContentKind::AlphaPicture,
          [shape](const Progress&) { return encodeGreyPng(paintFlare(shape)); }};
}

// Peak level above which a module played as it is would clip.
constexpr float kClipLevel = 1.0f;
// Rate the modules are test-played at to find their peak level.
constexpr int kCheckRate = 22050;  // Hz
// How close each soundtrack section must start to its show time.
constexpr double kSectionTolerance = 0.02;  // seconds
// Highest peak level the soundtrack is encoded at.
constexpr float kSoundtrackPeak = 0.89f;  // about -1 dBFS

Bytes makeLoopingModule(const Song& song) {
  Bytes bytes = writeXm(arrange(song).module);
  // The module is rendered at 22050 Hz only to measure its peak. The bytes returned are the
  // unchanged XM. A peak above 1.0 throws, and the message names the song and the value.
  const float peak = peakLevel(renderModule(bytes, kCheckRate).samples);
  if (peak > kClipLevel) throw std::runtime_error(song.name + " clips (peak " + std::to_string(peak) + ")");
  return bytes;
}

Bytes makeSoundtrack(const Progress& progress) {
  const Arrangement arrangement = arrange(soundtrackSong());
  const Bytes module = writeXm(arrangement.module);
  // Rendering takes about a third of the time, encoding the rest.
  constexpr float kRenderShare = 0.3f;
  // Rendering fills the first 0.3 of the progress range: a render fraction of 0.5 reports 0.15.
  RenderedModule rendered = renderModule(module, kRenderRate, [&](float f) {
    if (progress) progress(f * kRenderShare);
  });
  // For each expected section start, the loop finds the order the arrangement put that section at
  // and the frame where playback reached that order. at() throws if that order was never reached.
  // A start more than 0.02 s away fails: 12.05 s against 12.0 s is off by 0.05 s.
  for (size_t i = 0; i < kSoundtrackSectionStarts.size(); ++i) {
    const size_t order = static_cast<size_t>(arrangement.sectionOrders[i]);
    const double start = static_cast<double>(rendered.orderFrames.at(order)) / kRenderRate;
    if (std::abs(start - kSoundtrackSectionStarts[i]) > kSectionTolerance)
      throw std::runtime_error("soundtrack section " + std::to_string(i) + " starts at " + std::to_string(start) +
                               " s instead of " + std::to_string(kSoundtrackSectionStarts[i]) + " s");
  }
  std::vector<float>& samples = rendered.samples;
  // Samples are interleaved stereo, so half the count is the number of frames.
  const double seconds = static_cast<double>(samples.size() / 2) / kRenderRate;
  if (seconds < kSoundtrackMinimumSeconds)
    throw std::runtime_error("soundtrack lasts " + std::to_string(seconds) + " s, under " +
                             std::to_string(kSoundtrackMinimumSeconds) + " s");
  // Kept at the level the modules play at, so the finale module follows the
  // stream without a jump; only turned down if it would clip.
  const float peak = peakLevel(samples);
  // Scaling happens only above 0.89: a peak of 1.0 multiplies every sample by 0.89, while a peak
  // of 0.8 leaves the samples as they are.
  if (peak > kSoundtrackPeak)
    for (float& v : samples) v *= kSoundtrackPeak / peak;
  // Encoding fills the rest of the range: an encoder fraction of 0.5 reports 0.3 + 0.5 × 0.7 =
  // 0.65.
  return encodeMp3(samples, kRenderRate, [&](float f) {
    if (progress) progress(kRenderShare + f * (1.0f - kRenderShare));
  });
}

}  // namespace

std::vector<ContentItem> contentCatalog() {
  std::vector<ContentItem> items;
  items.push_back(colourPicture("demo/loading.jpg", paintLoadingScreen));
  items.push_back(colourPicture("demo/Windrose.jpg", paintTitle));
  items.push_back(colourPicture("demo/backs/1.jpg", paintSkyBackdrop));
  items.push_back(colourPicture("demo/backs/biglogo.jpg", paintEndPicture));
  items.push_back(colourPicture("demo/frontdrop.jpg", paintFrontdrop));
  // Film strips are numbered from 1 in their file names (fil1 to fil3), while paintFilmStrip gets
  // 0 to 2.
  for (int i = 0; i < 3; ++i)
    items.push_back({"demo/fil" + std::to_string(i + 1) + ".png", ContentKind::AlphaPicture,
                     [i](const Progress&) { return encodeGreyPng(paintFilmStrip(i)); }});
  // The ship's colour and alpha come from two separate paintShip calls, one for each item.
  items.push_back({"demo/velic.jpg", ContentKind::ColourPicture,
                   [](const Progress&) { return encodeColourJpeg(paintShip().colour); }});
  items.push_back({"demo/velic_a.jpg", ContentKind::AlphaPicture,
                   [](const Progress&) { return encodeGreyJpeg(paintShip().alpha); }});
  items.push_back({"demo/greetings.jpg", ContentKind::AlphaPicture,
                   [](const Progress&) { return encodeGreyJpeg(paintGreetings()); }});
  items.push_back({"demo/cite-alpha.png", ContentKind::AlphaPicture,
                   [](const Progress&) { return encodeGreyPng(paintSkyline()); }});
  for (const ObjectEntry& object : objectEntries())
    items.push_back({object.path, ContentKind::Object, [build = object.build](const Progress&) { return writeLwo(build()); }});
  items.push_back({"demo/_WIND11.xm", ContentKind::Module, [](const Progress&) { return makeLoopingModule(loadingSong()); }});
  items.push_back({"demo/_WIND22.xm", ContentKind::Module, [](const Progress&) { return makeLoopingModule(finaleSong()); }});
  items.push_back(flare("Flare-Glow.PNG", FlareShape::Glow));
  items.push_back(flare("Flare-CircleEvenCenter.PNG", FlareShape::EvenDisc));
  items.push_back(flare("Flare-CircleBrightCenter.PNG", FlareShape::BrightDisc));
  items.push_back(flare("Flare-CircleDimCenter.PNG", FlareShape::DimDisc));
  items.push_back(flare("Flare-Ring.PNG", FlareShape::Ring));
  for (const std::string& name : sceneNames()) {
    // The scene's sources are built once and shared by its items; the
    // pictures are painted only when asked for.
    const auto source = std::make_shared<const SceneSource>(buildSceneSource(name));
    // Every file of a scene, whether scene text, objects or textures, lives in one folder named
    // after the scene.
    const std::string folder = std::string(kSceneSourcePrefix) + name + "/";
    items.push_back({folder + name + ".lws", ContentKind::Scene, [source](const Progress&) {
                       const std::string text = writeLws(source->scene);
                       return Bytes(text.begin(), text.end());
                     }});
    // Each lambda holds the shared source and its own index, so it writes only its own object.
    for (size_t i = 0; i < source->objects.size(); ++i)
      items.push_back({folder + source->objects[i].first, ContentKind::Object,
                       [source, i](const Progress&) { return writeLwo(source->objects[i].second); }});
    for (const auto& [file, paint] : source->pictures)
      items.push_back({folder + file, ContentKind::SceneTexture,
                       [paint = paint](const Progress&) { return encodeColourJpeg(paint()); }});
  }
  items.push_back({"demo/Windrose.mp3", ContentKind::Soundtrack, makeSoundtrack});
  return items;
}

bool pathMatches(const std::string& path, const std::string& pattern) {
  if (pattern.find_first_of("*?[") != std::string::npos) return fnmatch(pattern.c_str(), path.c_str(), 0) == 0;
  return path.find(pattern) != std::string::npos;
}

}  // namespace content
