/*
 * Works out which folder holds the show and makes it the current one. processContentPlaces gathers
 * the command-line folder, the current folder and the program's own file; contentCandidates turns
 * these into an ordered list of tidied absolute folders without repeats; findContent takes the
 * first that holds a demo folder and records every folder it tried, which contentNotFoundMessage
 * then lists. enterContentFolder changes the process's current folder and then sets KRV_DATA_DIR
 * without overriding a value already set. configFilePath resolves the configuration file on its
 * own, from the current folder and the environment.
 */
#include "platform/ContentFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDataEnvironment = "KRV_DATA_DIR";

// `path` made absolute and tidied ("a/./b/../c" -> "a/c"), for comparing
// and printing; any error keeps the path as given.
std::string tidy(const std::string& path) {
  // The error_code overloads keep filesystem failures from throwing here and below.
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return path;
  std::string text = absolute.lexically_normal().string();
  // "a/b/" and "a/b" are the same folder.
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> contentCandidates(const ContentPlaces& places) {
  std::vector<std::string> candidates;
  const auto add = [&candidates](const std::string& folder) {
    const std::string tidied = tidy(folder);
    // Tidying first lets one folder reached two ways be listed once, for example when the program
    // is started from its own build folder.
    if (std::find(candidates.begin(), candidates.end(), tidied) == candidates.end()) candidates.push_back(tidied);
  };
  // A folder named on the command line is the only one looked at: a typing
  // mistake there must not quietly play content from elsewhere.
  if (!places.given.empty()) {
    add(places.given);
    return candidates;
  }
  if (!places.current.empty()) add(places.current);
  if (!places.programFile.empty()) {
    // Example: /usr/bin/windrose gives the folder /usr/bin, the prefix /usr, and the candidates
    // /usr and /usr/share/windrose.
    const fs::path programFolder = fs::path(tidy(places.programFile)).parent_path();
    const fs::path prefix = programFolder.parent_path();
    add(prefix.string());
    add((prefix / kInstalledContent).string());
  }
  return candidates;
}

bool holdsShow(const std::string& folder) {
  std::error_code error;
  // A plain file named demo does not count, and an error reads as false.
  return fs::is_directory(fs::path(folder) / kShowFolder, error);
}

ContentLookup findContent(const ContentPlaces& places) {
  ContentLookup lookup;
  for (const std::string& candidate : contentCandidates(places)) {
    lookup.lookedIn.push_back(candidate);
    if (holdsShow(candidate)) {
      lookup.folder = candidate;
      break;
    }
  }
  return lookup;
}

ContentPlaces processContentPlaces(const std::string& given) {
  ContentPlaces places;
  places.given = given;
  std::error_code error;
  // On failure current_path returns an empty path, which contentCandidates then skips.
  places.current = fs::current_path(error).string();
  // The program's own file, through the link the kernel keeps; a program
  // whose file cannot be named only looks in the current folder.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) places.programFile = self.string();
  return places;
}

std::string contentNotFoundMessage(const ContentLookup& lookup) {
  std::string message = std::string("no show content (") + kShowFolder + "/) in ";
  for (size_t i = 0; i < lookup.lookedIn.size(); ++i) {
    // Three folders read "A, B or C"; two read "A or B".
    if (i > 0) message += i + 1 == lookup.lookedIn.size() ? " or " : ", ";
    message += lookup.lookedIn[i];
  }
  if (lookup.lookedIn.empty()) message += "any folder";
  return message + " (--content DIR names the folder that holds it)";
}

std::string absoluteArgument(const std::string& path) {
  if (path.empty() || path == "-") return path;
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.string();
}

void useContentData(const std::string& folder) {
  const fs::path data = fs::path(folder) / kDataFolder;
  std::error_code error;
  // The last argument 0 makes setenv leave an existing KRV_DATA_DIR as it is.
  if (fs::is_directory(data, error)) ::setenv(kDataEnvironment, data.c_str(), 0);
}

bool enterContentFolder(const std::string& folder, std::string& error) {
  std::error_code why;
  fs::current_path(folder, why);
  if (why) {
    error = "cannot enter the content folder " + folder + ": " + why.message();
    return false;
  }
  // The absolute current folder is passed instead of `folder`, which may be relative to the folder
  // that was just left.
  useContentData(fs::current_path(why).string());
  return true;
}

bool enterShowContent(const std::string& given, std::string& error) {
  const ContentLookup content = findContent(processContentPlaces(given));
  if (content.folder.empty()) {
    error = contentNotFoundMessage(content);
    return false;
  }
  return enterContentFolder(content.folder, error);
}

std::string configFilePath(const std::string& application, const std::string& name) {
  std::error_code error;
  // A file in the current folder wins, and its absolute path is returned.
  if (fs::exists(name, error)) return absoluteArgument(name);
  fs::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
  if (xdg != nullptr && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = fs::path(home) / ".config";
  } else {
    return absoluteArgument(name);
  }
  return (base / application / name).string();
}

}  // namespace platform
