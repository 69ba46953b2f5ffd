#pragma once
// The version of the programs, printed by their --version.

namespace platform {

// "1.0.0": the project's version, fixed when it is built.
const char* versionNumber();

}  // namespace platform
