// Where the programs look for the show's content and their configuration:
// the order of the places, the first that holds the show wins, a folder
// named on the command line stands alone, and the report of a failed look-up
// names every folder.

#include "platform/ContentFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::ContentLookup;
using platform::ContentPlaces;

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
 public:
  // mkdtemp fills in the XXXXXX in place, so the pattern needs a writable buffer. canonical()
  // resolves links in the temporary path so that comparisons with current_path() agree.
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "krv-content-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = fs::canonical(made);
  }
  // The error_code overload keeps the destructor from throwing if removal fails.
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Restores the current folder and an environment variable when it goes.
class KeepProcessState {
 public:
  // Records the current folder and each variable's value, or that it is unset. The names are kept
  // as pointers, so they must outlive this object; the tests pass literals.
  explicit KeepProcessState(std::vector<const char*> names) : folder_(fs::current_path()), names_(std::move(names)) {
    for (const char* name : names_) {
      const char* value = std::getenv(name);
      values_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  // Variables that were unset at the start are unset again, so later tests see the original
  // environment.
  ~KeepProcessState() {
    fs::current_path(folder_);
    for (size_t i = 0; i < names_.size(); ++i) {
      if (values_[i]) {
        ::setenv(names_[i], values_[i]->c_str(), 1);
      } else {
        ::unsetenv(names_[i]);
      }
    }
  }

 private:
  fs::path folder_;
  std::vector<const char*> names_;
  std::vector<std::optional<std::string>> values_;
};

struct CandidateCase {
  const char* what;
  // The places are the folder given on the command line, the current folder and the program's
  // path, in that order.
  ContentPlaces places;
  std::vector<std::string> expected;
};

TEST(ContentFolder, LooksInItsPlacesInOrder) {
  // A program at <prefix>/.../bin or app/<name> yields the current folder, the program folder's
  // parent and that parent's share/windrose. A current folder equal to the build folder is listed
  // once, trailing slash and all.
  const std::vector<CandidateCase> cases = {
      {"started elsewhere, installed", {"", "/home/u", "/usr/bin/windrose"}, {"/home/u", "/usr", "/usr/share/windrose"}},
      {"a build folder", {"", "/tmp", "/src/build/release/app/windrose"},
       {"/tmp", "/src/build/release", "/src/build/release/share/windrose"}},
      {"started in the build folder", {"", "/src/build/release/", "/src/build/release/app/windrose-capture"},
       {"/src/build/release", "/src/build/release/share/windrose"}},
      {"a dotted program path", {"", "/w", "/opt/x/bin/../bin/./krvtool"}, {"/w", "/opt/x", "/opt/x/share/windrose"}},
      {"--content stands alone", {"/media/show", "/home/u", "/usr/bin/windrose"}, {"/media/show"}},
      {"no program file", {"", "/home/u", ""}, {"/home/u"}},
  };
  for (const CandidateCase& c : cases) {
    EXPECT_EQ(platform::contentCandidates(c.places), c.expected) << c.what;
  }
}

TEST(ContentFolder, RelativePlacesAreMadeAbsolute) {
  // A relative given folder is joined to the current folder.
  const std::vector<std::string> candidates = platform::contentCandidates({"show", "", ""});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0], (fs::current_path() / "show").string());
}

// Which of the places hold a demo folder, and which one must be chosen.
struct FindCase {
  const char* what;
  bool givenNamed;
  std::vector<const char*> holding;  // of "given", "current", "build", "installed"
  const char* expected;              // one of those, or "" for none
};

TEST(ContentFolder, TheFirstPlaceHoldingTheShowWins) {
  const std::vector<FindCase> cases = {
      {"all hold it", false, {"current", "build", "installed"}, "current"},
      {"the build folder before the installation", false, {"build", "installed"}, "build"},
      {"the installation last", false, {"installed"}, "installed"},
      {"none holds it", false, {}, ""},
      {"--content holding it", true, {"given", "current", "installed"}, "given"},
      {"--content without it looks nowhere else", true, {"current", "build", "installed"}, ""},
  };
  for (const FindCase& c : cases) {
    ScratchFolder scratch;
    const fs::path root = scratch.path();
    // The program is placed at prefix/bin/windrose, which makes prefix the build candidate and
    // prefix/share/windrose the installed one.
    const std::map<std::string, fs::path> folders = {{"given", root / "given"},
                                                     {"current", root / "current"},
                                                     {"build", root / "prefix"},
                                                     {"installed", root / "prefix/share/windrose"}};
    for (const auto& [name, folder] : folders) fs::create_directories(folder);
    // A place holds the show when it has a demo folder inside it.
    for (const char* name : c.holding) fs::create_directories(folders.at(name) / "demo");
    const ContentPlaces places{c.givenNamed ? folders.at("given").string() : "", folders.at("current").string(),
                               (root / "prefix/bin/windrose").string()};
    const ContentLookup lookup = platform::findContent(places);
    // An empty expected name means no place may be chosen.
    const std::string expected = *c.expected ? folders.at(c.expected).string() : "";
    EXPECT_EQ(lookup.folder, expected) << c.what;
    if (expected.empty()) {
      // The failure names every folder it looked in.
      EXPECT_EQ(lookup.lookedIn, platform::contentCandidates(places)) << c.what;
      const std::string message = platform::contentNotFoundMessage(lookup);
      for (const std::string& folder : lookup.lookedIn) {
        EXPECT_NE(message.find(folder), std::string::npos) << c.what << ": " << message;
      }
    }
  }
}

TEST(ContentFolder, ADemoFileIsNotTheShow) {
  ScratchFolder scratch;
  // A demo entry that is a regular file does not count, and neither does a folder that does not
  // exist.
  std::ofstream(scratch.path() / "demo") << "not a folder";
  EXPECT_FALSE(platform::holdsShow(scratch.path().string()));
  EXPECT_FALSE(platform::holdsShow((scratch.path() / "absent").string()));
}

TEST(ContentFolder, EnteringPointsTheEngineDataAtTheFolderUnlessSet) {
  KeepProcessState keep({"KRV_DATA_DIR"});
  ScratchFolder scratch;
  fs::create_directories(scratch.path() / "demo");
  fs::create_directories(scratch.path() / "data");

  ::unsetenv("KRV_DATA_DIR");
  std::string error;
  // Entering the folder makes it the current folder and, when KRV_DATA_DIR is unset, points that
  // variable at its data subfolder.
  ASSERT_TRUE(platform::enterContentFolder(scratch.path().string(), error)) << error;
  EXPECT_EQ(fs::current_path(), scratch.path());
  ASSERT_NE(std::getenv("KRV_DATA_DIR"), nullptr);
  EXPECT_EQ(fs::path(std::getenv("KRV_DATA_DIR")), scratch.path() / "data");

  ::setenv("KRV_DATA_DIR", "/chosen/by/the/user", 1);
  // A KRV_DATA_DIR that is already set is left as it is.
  ASSERT_TRUE(platform::enterContentFolder(scratch.path().string(), error)) << error;
  EXPECT_STREQ(std::getenv("KRV_DATA_DIR"), "/chosen/by/the/user");

  // Entering a folder that does not exist fails, and the error names the folder.
  EXPECT_FALSE(platform::enterContentFolder((scratch.path() / "absent").string(), error));
  EXPECT_NE(error.find("absent"), std::string::npos) << error;
}

TEST(ContentFolder, ArgumentsAreAnchoredToTheStartingFolder) {
  const fs::path here = fs::current_path();
  // Relative arguments are joined to the current folder. Absolute paths, "-" and the empty string
  // pass through unchanged.
  EXPECT_EQ(platform::absoluteArgument("show.mp4"), (here / "show.mp4").string());
  EXPECT_EQ(platform::absoluteArgument("/tmp/x.log"), "/tmp/x.log");
  EXPECT_EQ(platform::absoluteArgument("-"), "-");
  EXPECT_EQ(platform::absoluteArgument(""), "");
}

struct ConfigCase {
  const char* what;
  bool localFile;
  const char* xdg;   // null: unset
  const char* home;  // null: unset
  std::string expected;  // "LOCAL" for ./Windrose.ini of the scratch folder
};

TEST(ContentFolder, TheConfigurationIsLocalFirstThenTheUsersFolder) {
  // The order checked is ./Windrose.ini, then <XDG_CONFIG_HOME>/windrose when that is absolute and
  // not empty, then <HOME>/.config/windrose.
  KeepProcessState keep({"XDG_CONFIG_HOME", "HOME"});
  const std::vector<ConfigCase> cases = {
      {"a local file wins", true, "/xdg", "/home/u", "LOCAL"},
      {"the XDG folder", false, "/xdg", "/home/u", "/xdg/windrose/Windrose.ini"},
      {"a relative XDG folder is ignored", false, "relative", "/home/u", "/home/u/.config/windrose/Windrose.ini"},
      {"an empty XDG folder is ignored", false, "", "/home/u", "/home/u/.config/windrose/Windrose.ini"},
      {"no XDG folder", false, nullptr, "/home/u", "/home/u/.config/windrose/Windrose.ini"},
  };
  for (const ConfigCase& c : cases) {
    ScratchFolder scratch;
    // Each case runs from a fresh scratch folder, so a local file from an earlier case cannot be
    // found.
    fs::current_path(scratch.path());
    if (c.localFile) std::ofstream("Windrose.ini") << "[Windrose]\n";
    // Both calls return int, so the conditional operator can choose between setting and unsetting
    // the variable.
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    // c.expected is a std::string, so == compares its content against "LOCAL".
    const std::string expected = c.expected == "LOCAL" ? (scratch.path() / "Windrose.ini").string() : c.expected;
    EXPECT_EQ(platform::configFilePath("windrose", "Windrose.ini"), expected) << c.what;
  }
}

}  // namespace
