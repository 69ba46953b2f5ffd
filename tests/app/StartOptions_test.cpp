// The show's start and end times: --from and --to, and the keys From and To
// of ./Windrose.ini.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/EntryOptions.h"

namespace {

namespace fs = std::filesystem;

// Each case parses into a fresh EntryOptions, so nothing carries over between cases. A good case
// checks both parsed times, and a bad case checks only that the error contains the expected
// fragment.
TEST(StartOptions, CommandLine) {
  struct Case {
    std::vector<const char*> args;
    bool good;
    // When no --to is given, every good case expects to to be -1 and from to be 0.
    float from, to;     // seconds, when good
    const char* error;  // part of the reason, when not
  };
  // Traced limits: a repeated --from keeps the last value (0, then 250, gives 250). The range
  // includes 250, so 250.5 fails. Exponents, nan and the empty string are refused, and a --to
  // equal to or below --from is refused.
  const Case cases[] = {
      {{}, true, 0.0f, -1.0f, ""},
      {{"--from", "126.6"}, true, 126.6f, -1.0f, ""},
      {{"--from=15.5", "--to", "42.5"}, true, 15.5f, 42.5f, ""},
      {{"--to", "10"}, true, 0.0f, 10.0f, ""},
      {{"--from", "0", "--from", "250"}, true, 250.0f, -1.0f, ""},
      {{"--from"}, false, 0, 0, "--from needs a value"},
      {{"--from", "-1"}, false, 0, 0, "--from takes seconds of show time (0 to 250), not '-1'"},
      {{"--from", "250.5"}, false, 0, 0, "not '250.5'"},
      {{"--to", "1e2"}, false, 0, 0, "--to takes seconds"},
      {{"--from", "nan"}, false, 0, 0, "not 'nan'"},
      {{"--from", ""}, false, 0, 0, "--from takes seconds"},
      {{"--from", "50", "--to", "50"}, false, 0, 0, "must come after the start"},
      {{"--from", "60", "--to", "50"}, false, 0, 0, "must come after the start"},
  };
  for (const Case& c : cases) {
    // argv[0] holds the program name, so each case lists only the arguments that follow it.
    std::vector<const char*> argv{"windrose"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    krv::EntryOptions options;
    std::string error;
    const krv::EntryCommand command =
        krv::parseEntryOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    std::string shown;
    // The arguments are joined with spaces so that a failure message names its case.
    for (const char* a : c.args) shown += std::string(a) + " ";
    if (c.good) {
      EXPECT_EQ(command, krv::EntryCommand::kRun) << shown << error;
      EXPECT_FLOAT_EQ(options.from, c.from) << shown;
      EXPECT_FLOAT_EQ(options.to, c.to) << shown;
    } else {
      EXPECT_EQ(command, krv::EntryCommand::kBadCommandLine) << shown;
      // Only a substring is matched, so wording around the fragment can change without breaking
      // the case.
      EXPECT_NE(error.find(c.error), std::string::npos) << shown << ": " << error;
    }
  }
}

TEST(StartOptions, IniKeysAndTheCommandLineOverThem) {
  // The process id in the file name keeps parallel test runs from sharing one file.
  const fs::path ini = fs::temp_directory_path() / ("start_options_" + std::to_string(getpid()) + ".ini");
  // The temporary stream is flushed and closed at the end of this statement, before the file is
  // read.
  std::ofstream(ini) << "[Windrose]\nFrom=93.6\nTo=soon\n";
  krv::EntryOptions options;
  std::vector<std::string> warnings;
  krv::readEntryOptionsFromIni(ini.c_str(), options, warnings);
  // The file is removed before the checks, so a failing ASSERT below cannot leave it behind.
  fs::remove(ini);
  EXPECT_FLOAT_EQ(options.from, 93.6f);
  EXPECT_FLOAT_EQ(options.to, -1.0f) << "a bad value changes nothing";
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("key \"To\" of [Windrose] ignored"), std::string::npos) << warnings[0];

  // The same options are passed on, so the command line is parsed over the ini values and --from
  // 10 replaces 93.6.
  const char* argv[] = {"windrose", "--from", "10"};
  std::string error;
  EXPECT_EQ(krv::parseEntryOptions(3, argv, options, error), krv::EntryCommand::kRun) << error;
  EXPECT_FLOAT_EQ(options.from, 10.0f);
}

}  // namespace
