/*
 * Builds the Part values the music modules are written with. Each helper fills one kind of part
 * and fixes the values its kind does not take: drums and melodies get octave 4, drums and basses
 * pan -1, and every part but a pad gets tone 0. atBars and once build bar lists of kRest with the
 * given text at chosen bars.
 */
#include "content/Music.h"

#include <algorithm>

namespace content {

Part drum(int channel, Voice voice, std::vector<std::string> bars, int first, int last, int volume) {
  return Part{PartKind::Drum, channel, voice, std::move(bars), first, last, 4, volume, -1, 0};
}

Part bass(int channel, Voice voice, std::vector<std::string> bars, int octave, int first, int last, int volume) {
  return Part{PartKind::Bass, channel, voice, std::move(bars), first, last, octave, volume, -1, 0};
}

Part arpeggio(int channel, Voice voice, std::vector<std::string> bars, int octave, int first, int last, int volume,
              int pan) {
  return Part{PartKind::Arpeggio, channel, voice, std::move(bars), first, last, octave, volume, pan, 0};
}

Part pad(int channel, Voice voice, int tone, int octave, std::string rhythm, int first, int last, int volume, int pan) {
  return Part{PartKind::Pad, channel, voice, {std::move(rhythm)}, first, last, octave, volume, pan, tone};
}

Part melody(int channel, Voice voice, std::vector<std::string> bars, int first, int volume, int pan) {
  // A melody spans exactly as many bars as it has strings: five bars starting at bar 1 give last =
  // 1 + 5 - 1 = 5.
  const int last = first + static_cast<int>(bars.size()) - 1;
  return Part{PartKind::Melody, channel, voice, std::move(bars), first, last, 4, volume, pan, 0};
}

std::vector<std::string> atBars(std::initializer_list<int> bars, const std::string& text, int count) {
  std::vector<std::string> out(static_cast<size_t>(count), kRest);
  // at() throws std::out_of_range for a bar outside 0..count-1 instead of writing past the end.
  for (int b : bars) out.at(static_cast<size_t>(b)) = text;
  return out;
}

std::vector<std::string> once(const std::string& text, int count) { return atBars({0}, text, count); }

}  // namespace content
