#pragma once
// Where a program finds the show's content (demo/ and the engine's fixed
// data in data/) and the user's configuration file. Every program that reads
// content asks here, so they all look in the same places in the same order:
//   1. the folder given on the command line (--content DIR), alone when given;
//   2. the folder the program is started from;
//   3. the build folder beside the program (the parent of its own folder);
//   4. the installation's share/windrose/ beside the program's bin/.

#include <string>
#include <vector>

namespace platform {

// The folder of a content folder that marks it as holding the show.
inline constexpr const char* kShowFolder = "demo";
// The engine's fixed data inside a content folder.
inline constexpr const char* kDataFolder = "data";
// The installation's content folder, relative to the prefix.
inline constexpr const char* kInstalledContent = "share/windrose";

struct ContentPlaces {
  std::string given;        // --content DIR; empty when not given
  std::string current;      // the folder the program is started from
  std::string programFile;  // the running program's own file
};

struct ContentLookup {
  std::string folder;                 // the first that holds the show; empty when none does
  std::vector<std::string> lookedIn;  // every folder looked at, in order
};

// The folders to look in, in order, without repeats. A place left empty is
// skipped.
std::vector<std::string> contentCandidates(const ContentPlaces& places);

// True when `folder` holds the show (a demo folder).
bool holdsShow(const std::string& folder);

// The first candidate that holds the show.
ContentLookup findContent(const ContentPlaces& places);

// The places of this process: `given`, the current folder and the running
// program's file.
ContentPlaces processContentPlaces(const std::string& given);

// "no show content (demo/) in A, B or C" for a failed lookup.
std::string contentNotFoundMessage(const ContentLookup& lookup);

// `path` made absolute against the current folder; kept as it is when empty
// or "-" (standard output or error).
std::string absoluteArgument(const std::string& path);

// Makes `folder` the current one, so the show's names ("demo\\...") open from
// it, and points the engine's fixed data at its data/ unless KRV_DATA_DIR is
// already set. False, with the reason in `error`, when it cannot be entered.
bool enterContentFolder(const std::string& folder, std::string& error);

// Looks the show up from this process's places (`given`: --content DIR) and
// enters the folder found. False, with the reason in `error` (every folder
// looked in, when none holds the show), otherwise.
bool enterShowContent(const std::string& given, std::string& error);

// Points the engine's fixed data at `folder`'s data/ unless KRV_DATA_DIR is
// already set; for programs that read their files from the command line and
// stay in their folder.
void useContentData(const std::string& folder);

// The configuration file `name`: ./name when it is there, otherwise
// $XDG_CONFIG_HOME/<application>/name ($HOME/.config when XDG_CONFIG_HOME is
// unset or not absolute). The path is returned even when the file is absent.
std::string configFilePath(const std::string& application, const std::string& name);

}  // namespace platform
