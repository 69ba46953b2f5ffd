/*
 * Maps each SoundError code to its text through a table indexed by the code. A compile-time check
 * ties the table's length to the last code, so a code cannot be added without its text.
 */
#include "sound/SoundErrors.h"

namespace krv::sound {
namespace {

// Indexed by SoundError. The texts are printed to the user as they stand,
// trailing space of the memory message included.
constexpr const char* kErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};
// The element count is taken from the array itself, so the bounds check below follows the table.
constexpr int kErrorTextCount = static_cast<int>(sizeof kErrorTexts / sizeof kErrorTexts[0]);
// kCodecMissing is the highest code; a table shorter or longer than the enum fails to compile.
static_assert(kErrorTextCount == kCodecMissing + 1, "one text per error code");

}  // namespace

const char* soundErrorText(int code) {
  // Any code outside the table, such as -1 or 20, gets the fallback text instead of reading past
  // either end.
  if (code < 0 || code >= kErrorTextCount) return "Unknown error";
  return kErrorTexts[code];
}

}  // namespace krv::sound
