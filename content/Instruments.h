#pragma once
// The instruments the modules are played with, each synthesised by code:
// drums and percussion, basses, pads, plucked and struck notes, leads, and a
// wind noise.

#include "content/XmWriter.h"

namespace content {

enum class Voice {
  Kick,
  Snare,
  ClosedHat,
  OpenHat,
  Clap,
  Crash,
  Doum,       // low hand drum
  Tek,        // high hand drum
  Shaker,
  Bass,       // filtered saw bass
  SubBass,    // round sine bass
  WarmPadA,   // detuned saw pad, one of two takes for a wide stereo pair
  WarmPadB,
  AirPad,     // sung vowel pad
  Pluck,      // plucked string
  Bell,       // FM bell
  Lead,       // saw and square lead
  Reed,       // breathy reed flute
  Wind,       // blowing wind
};

XmInstrument makeInstrument(Voice voice);

// The pitched voices (bass to wind excluded), made by makeInstrument.
XmInstrument makePitchedInstrument(Voice voice);

}  // namespace content
