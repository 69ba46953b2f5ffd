#pragma once
// Error codes of the sound library, as FSOUND_GetError() reports them, and
// their texts. The codes are part of the library's interface: callers print
// the text of a code they get back, so the numbers never change.

namespace krv::sound {

enum SoundError : int {
  kNoError = 0,
  kAlreadyInitialised = 1,
  kNotInitialised = 2,
  kOutputInitFailed = 3,
  kOutputInUse = 4,
  kPlayFailed = 5,
  kOutputFormatUnsupported = 6,
  kCooperativeLevelFailed = 7,
  kHardwareBufferFailed = 8,
  kFileNotFound = 9,
  kUnknownFileFormat = 10,
  kFileLoadFailed = 11,
  kOutOfMemory = 12,
  kFileVersionUnsupported = 13,
  kInvalidParameter = 14,
  kEaxUnavailable = 15,
  kEax2Unavailable = 16,
  kChannelAllocFailed = 17,
  kRecordingUnsupported = 18,
  kCodecMissing = 19,
};

// The text of an error code; "Unknown error" for any code outside the table,
// negative ones included.
const char* soundErrorText(int code);

}  // namespace krv::sound
