// The show program's choices: the command line, the keys of ./Windrose.ini
// and the program's answers to a bad command line, --help and a log file
// that does not open.

#include "app/EntryOptions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using krv::DisclaimerAnswer;
using krv::EntryCommand;
using krv::EntryOptions;

// Parses `args` (the program name is added) over `options`.
EntryCommand parse(std::initializer_list<const char*> args, EntryOptions& options, std::string& error) {
  std::vector<const char*> argv{"windrose"};
  argv.insert(argv.end(), args.begin(), args.end());
  // Only the count bounds the arguments: no null pointer is appended after the last one.
  return krv::parseEntryOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

// The other tests compare against these defaults: full screen at 800x600, the disclaimer asked,
// and no log file.
TEST(EntryOptions, DefaultsAreTheShowsOwn) {
  const EntryOptions options;
  EXPECT_FALSE(options.windowed);
  EXPECT_EQ(options.windowWidth, 800);
  EXPECT_EQ(options.windowHeight, 600);
  EXPECT_EQ(options.answer, DisclaimerAnswer::kAsk);
  EXPECT_TRUE(options.logFile.empty());
}

TEST(EntryOptions, CommandLinesThatRun) {
  struct Case {
    std::initializer_list<const char*> args;
    EntryCommand command;
    bool windowed;
    int width, height;  // pixels
    DisclaimerAnswer answer;
    const char* logFile;
  };
  const auto ask = DisclaimerAnswer::kAsk, yes = DisclaimerAnswer::kYes, no = DisclaimerAnswer::kNo;
  const auto run = EntryCommand::kRun, help = EntryCommand::kHelp;
  // Each row runs from a fresh EntryOptions. --size also turns on windowed. Leading zeros are
  // accepted, an upper-case X is accepted, and 8192 is still a valid side. --log takes the next
  // argument even when it looks like an option. --log= splits at the first '=' only. With -h or
  // --help the earlier options still apply, yet the result is kHelp.
  const Case cases[] = {
      {{}, run, false, 800, 600, ask, ""},
      {{"--windowed"}, run, true, 800, 600, ask, ""},
      {{"--size", "640x480"}, run, true, 640, 480, ask, ""},
      {{"--size=1024X768"}, run, true, 1024, 768, ask, ""},
      {{"--windowed", "--size", "1x8192"}, run, true, 1, 8192, ask, ""},
      {{"--size", "0640x0480"}, run, true, 640, 480, ask, ""},
      // The later of two contradicting options wins; a size outlives full screen.
      {{"--windowed", "--fullscreen"}, run, false, 800, 600, ask, ""},
      {{"--size", "640x480", "--fullscreen"}, run, false, 640, 480, ask, ""},
      {{"--fullscreen", "--windowed"}, run, true, 800, 600, ask, ""},
      {{"--yes"}, run, false, 800, 600, yes, ""},
      {{"--no"}, run, false, 800, 600, no, ""},
      {{"--yes", "--no"}, run, false, 800, 600, no, ""},
      {{"--no", "--ask"}, run, false, 800, 600, ask, ""},
      {{"--log", "show.log"}, run, false, 800, 600, ask, "show.log"},
      {{"--log=a=b.log"}, run, false, 800, 600, ask, "a=b.log"},
      {{"--log", "-"}, run, false, 800, 600, ask, "-"},
      {{"--log", "--yes"}, run, false, 800, 600, ask, "--yes"},
      {{"--yes", "--size", "320x200", "--log", "/tmp/x.log"}, run, true, 320, 200, yes, "/tmp/x.log"},
      {{"--help"}, help, false, 800, 600, ask, ""},
      {{"--windowed", "-h"}, help, true, 800, 600, ask, ""},
  };
  for (const Case& c : cases) {
    std::string trace;
    // The arguments are joined into the trace so that a failing row can be told apart from the
    // others.
    for (const char* arg : c.args) trace += std::string(arg) + " ";
    SCOPED_TRACE(trace);
    EntryOptions options;
    std::string error;
    // The error is printed only when a row that should run was refused.
    EXPECT_EQ(parse(c.args, options, error), c.command) << error;
    EXPECT_EQ(options.windowed, c.windowed);
    EXPECT_EQ(options.windowWidth, c.width);
    EXPECT_EQ(options.windowHeight, c.height);
    EXPECT_EQ(options.answer, c.answer);
    EXPECT_EQ(options.logFile, c.logFile);
  }
}

TEST(EntryOptions, BadCommandLinesSayWhy) {
  struct Case {
    std::initializer_list<const char*> args;
    const char* said;  // the error contains this
  };
  // The 4294968096 row is 2^32 + 800, so a width that wraps to 800 in 32 bits must still be
  // refused. A control byte is quoted back as '?'. Spaces, signs, exponents and a third part are
  // all refused, as are 0 and 8193.
  const Case cases[] = {
      {{"--size"}, "--size needs a value"},
      {{"--windowed", "--size"}, "--size needs a value"},
      {{"--size", ""}, "--size takes WIDTHxHEIGHT"},
      {{"--size", "800"}, "not '800'"},
      {{"--size", "800x"}, "not '800x'"},
      {{"--size", "x600"}, "not 'x600'"},
      {{"--size", "0x600"}, "not '0x600'"},
      {{"--size", "800x0"}, "not '800x0'"},
      {{"--size", "-800x600"}, "not '-800x600'"},
      {{"--size", "+800x600"}, "not '+800x600'"},
      {{"--size", "800x600x32"}, "not '800x600x32'"},
      {{"--size", "8193x600"}, "not '8193x600'"},
      {{"--size", "4294968096x600"}, "not '4294968096x600'"},
      {{"--size", " 800x600"}, "not ' 800x600'"},
      {{"--size", "800 x600"}, "not '800 x600'"},
      {{"--size", "8e2x600"}, "not '8e2x600'"},
      {{"--size", "800\x01x600"}, "not '800?x600'"},
      {{"--size="}, "--size takes WIDTHxHEIGHT"},
      {{"--log"}, "--log needs a value"},
      {{"--log="}, "--log needs a file name"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--yes", "-w"}, "unknown option '-w'"},
      {{"windowed"}, "unknown option 'windowed'"},
      {{""}, "unknown option ''"},
      {{"--windowed=1"}, "'--windowed' takes no value"},
      {{"--yes=no"}, "'--yes' takes no value"},
      // A bad option stops the parse even after --help.
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    std::string trace;
    // Brackets make the empty and space-led arguments visible in the trace.
    for (const char* arg : c.args) trace += std::string("[") + arg + "] ";
    SCOPED_TRACE(trace);
    EntryOptions options;
    std::string error;
    // Only the result and the message are checked. What the options hold after a refused line is
    // left unchecked.
    EXPECT_EQ(parse(c.args, options, error), EntryCommand::kBadCommandLine);
    // The error only has to contain the expected text, so it can carry more words around it.
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

TEST(EntryOptions, UsageNamesEveryOption) {
  const std::string usage = krv::entryUsage();
  // The usage covers both the command-line options and the ini keys.
  for (const char* option : {"--windowed", "--size WxH", "--fullscreen", "--yes", "--no", "--ask", "--log FILE",
                             "--help", "Windowed=", "Size=", "Answer=", "Log="}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // The text ends in a newline.
  EXPECT_EQ(usage.back(), '\n');
}

// Runs each test in a fresh folder of its own.
class EntryOptionsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart. Tests within one process
    // share the folder, which TearDown empties between them.
    folder_ = fs::temp_directory_path() / ("entry_options_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    // Kept as a string because readEntryOptionsFromIni takes a C string.
    ini_ = (folder_ / "Windrose.ini").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  void writeIni(const std::string& text) {
    // Binary mode and truncation write the bytes as given, including \r\n and NULs, over the
    // previous case's file.
    std::ofstream out(ini_, std::ios::binary | std::ios::trunc);
    out << text;
  }

  fs::path folder_;
  std::string ini_;
};

// A literal with its NUL bytes.
template <size_t N>
std::string bytes(const char (&text)[N]) {
  // N - 1 drops the NUL the literal ends with. Building from a plain char pointer would stop at
  // the first embedded NUL; for "a\0b", N is 4 and the length is 3.
  return std::string(text, N - 1);
}

TEST_F(EntryOptionsFileTest, IniKeysAreReadAndBadOnesLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    bool windowed;
    int width, height;  // pixels
    DisclaimerAnswer answer;
    const char* logFile;
    std::vector<const char*> warned;  // one warning naming each of these keys
  };
  const auto ask = DisclaimerAnswer::kAsk, yes = DisclaimerAnswer::kYes, no = DisclaimerAnswer::kNo;
  // Section and key names match in any case. Spaces around '=' and quotes around the value are
  // allowed. Size alone, unlike --size, leaves full screen. Empty values and keys under another
  // section change nothing. A bad value keeps its field's default and warns, while the good keys
  // still apply.
  const Case cases[] = {
      {"frequency only", "[Windrose]\nFreq=75\n", false, 800, 600, ask, "", {}},
      {"every key", "[Windrose]\nFreq=75\nWindowed=1\nSize=1024x768\nAnswer=no\nLog=show.log\n", true, 1024, 768, no,
       "show.log", {}},
      {"names and words in any case", "[WINDROSE]\r\nwindowed = 1\r\nsize = \"640X480\"\r\nANSWER = Yes\r\n", true,
       640, 480, yes, "", {}},
      {"size alone keeps full screen", "[Windrose]\nSize=640x480\n", false, 640, 480, ask, "", {}},
      {"empty values change nothing", "[Windrose]\nWindowed=\nSize=\nAnswer=\nLog=\n", false, 800, 600, ask, "", {}},
      {"another section", "[Other]\nWindowed=1\nAnswer=yes\n", false, 800, 600, ask, "", {}},
      {"bad values", "[Windrose]\nWindowed=2\nSize=big\nAnswer=maybe\nLog=kept.log\n", false, 800, 600, ask,
       "kept.log", {"Windowed", "Size", "Answer"}},
      {"a bad key leaves the good ones", "[Windrose]\nWindowed=yes\nSize=0x0\nAnswer=no\n", false, 800, 600, no, "",
       {"Windowed", "Size"}},
      {"junk bytes", bytes("[Windrose]\nSize=\xff\x00\x01x\x80\nAnswer=\x1b[31m\nWindowed=\x00\n"), false, 800, 600,
       ask, "", {"Windowed", "Size", "Answer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeIni(c.text);
    EntryOptions options;
    std::vector<std::string> warnings;
    krv::readEntryOptionsFromIni(ini_.c_str(), options, warnings);
    EXPECT_EQ(options.windowed, c.windowed);
    EXPECT_EQ(options.windowWidth, c.width);
    EXPECT_EQ(options.windowHeight, c.height);
    EXPECT_EQ(options.answer, c.answer);
    EXPECT_EQ(options.logFile, c.logFile);
    // ASSERT stops the case before the index loop could read past c.warned.
    ASSERT_EQ(warnings.size(), c.warned.size());
    for (size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_NE(warnings[i].find(std::string("\"") + c.warned[i] + "\""), std::string::npos) << warnings[i];
      // rfind at position 0 is a starts-with test: each warning begins with the ini path.
      EXPECT_EQ(warnings[i].rfind(ini_ + ": key", 0), 0u) << warnings[i];
      EXPECT_NE(warnings[i].find("ignored"), std::string::npos) << warnings[i];
      // What the file held is shown without its control bytes.
      for (char ch : warnings[i]) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << warnings[i];
    }
  }
}

TEST_F(EntryOptionsFileTest, MissingIniChangesNothing) {
  EntryOptions options;
  std::vector<std::string> warnings;
  // A file that does not exist gives no warning and keeps the defaults.
  krv::readEntryOptionsFromIni((folder_ / "absent.ini").string().c_str(), options, warnings);
  EXPECT_FALSE(options.windowed);
  EXPECT_EQ(options.answer, DisclaimerAnswer::kAsk);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(EntryOptionsFileTest, CommandLineOverridesTheIni) {
  // Every case starts from this file. Rows show that --fullscreen drops the file's Windowed but
  // keeps its 1024 width, and that --size both replaces the size and sets windowed.
  writeIni("[Windrose]\nWindowed=1\nSize=1024x768\nAnswer=no\nLog=file.log\n");
  struct Case {
    std::initializer_list<const char*> args;
    bool windowed;
    int width;  // pixels
    DisclaimerAnswer answer;
    const char* logFile;
  };
  const Case cases[] = {
      {{}, true, 1024, DisclaimerAnswer::kNo, "file.log"},
      {{"--fullscreen", "--ask"}, false, 1024, DisclaimerAnswer::kAsk, "file.log"},
      {{"--size", "640x480", "--yes", "--log", "line.log"}, true, 640, DisclaimerAnswer::kYes, "line.log"},
  };
  for (const Case& c : cases) {
    EntryOptions options;
    std::vector<std::string> warnings;
    // The file is read before the parse, so the command line is applied last and wins.
    krv::readEntryOptionsFromIni(ini_.c_str(), options, warnings);
    std::string error;
    ASSERT_EQ(parse(c.args, options, error), EntryCommand::kRun) << error;
    EXPECT_EQ(options.windowed, c.windowed);
    EXPECT_EQ(options.windowWidth, c.width);
    EXPECT_EQ(options.answer, c.answer);
    EXPECT_EQ(options.logFile, c.logFile);
  }
}

// The program itself, run in the test's folder without a display.
struct ProgramRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out, err;
};

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that did not open yields an empty string.
  text << in.rdbuf();
  return text.str();
}

ProgramRun runProgram(const fs::path& folder, const std::vector<std::string>& args) {
  const fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
  // Everything the child needs is made before the fork.
  std::vector<char*> argv{const_cast<char*>(KRV_WINDROSE_PROGRAM)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  // execv needs a null pointer to end the argument list.
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child works in the test folder so that the program finds the Windrose.ini written there.
    // 126 marks a failure to set up, and 127 below marks a failure to exec.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit keeps the child from running the test process's exit handlers or flushing buffers that
    // the fork copied.
    if (outFd < 0 || errFd < 0) ::_exit(126);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // Without a display a disclaimer box would print itself on standard
    // error and answer Cancel: a run that got that far says so.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::execv(KRV_WINDROSE_PROGRAM, argv.data());
    ::_exit(127);
  }
  ProgramRun run;
  int status = 0;
  // status stays -1 when the fork or the wait failed, or when a signal ended the child.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // Both files are read only after the child has ended, so they are complete.
  run.out = readWhole(out);
  run.err = readWhole(err);
  return run;
}

TEST_F(EntryOptionsFileTest, ProgramAnswersHelpBadOptionsAndAnUnopenableLog) {
  // The bad Answer value checks that ini warnings reach standard error even on a failed start.
  writeIni("[Windrose]\nAnswer=maybe\n");
  // The parent folder does not exist, so opening the log fails with "No such file or directory".
  const std::string badLog = (folder_ / "no such folder" / "show.log").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;               // standard output contains this ("" for nothing at all)
    std::vector<const char*> err;  // standard error contains each of these
  };
  // Exit statuses: 0 for help, 2 for a refused command line, 1 when the log cannot be opened.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: windrose", {}},
      {{"--windowed", "--help"}, 0, "Usage: windrose", {}},
      {{"--bogus"}, 2, "", {"windrose: unknown option '--bogus'", "Usage: windrose"}},
      {{"--size", "0x480"}, 2, "", {"--size takes WIDTHxHEIGHT", "Usage: windrose"}},
      {{"--log"}, 2, "", {"--log needs a value"}},
      // The log opens before anything else, and the file's bad key is named.
      {{"--log", badLog, "--windowed"}, 1, "",
       {"windrose: cannot open the log file", "No such file or directory", "key \"Answer\" of [Windrose] ignored"}},
  };
  for (const Case& c : cases) {
    // Two rows both start with --log; their expected errors tell them apart.
    SCOPED_TRACE(c.args.front());
    const ProgramRun run = runProgram(folder_, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty expectation means nothing at all may reach standard output.
    if (c.out[0] == '\0') {
      EXPECT_TRUE(run.out.empty()) << run.out;
    } else {
      // When help prints, it goes to standard output alone and standard error stays empty.
      EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
      EXPECT_TRUE(run.err.empty()) << run.err;
    }
    for (const char* said : c.err) EXPECT_NE(run.err.find(said), std::string::npos) << said << " in\n" << run.err;
    // With no display, a disclaimer would print DISCLAIMER on standard error, so none of these
    // runs got that far.
    EXPECT_EQ(run.err.find("DISCLAIMER"), std::string::npos) << run.err;
  }
  // The failed open creates neither the file nor its folder.
  EXPECT_FALSE(fs::exists(badLog));
}

TEST(EntryOptions, ContentFolderAndVersion) {
  struct Case {
    std::initializer_list<const char*> args;
    EntryCommand command;
    const char* contentFolder;  // or, for a bad command line, what the error says
  };
  const Case cases[] = {
      {{"--content", "/media/show"}, EntryCommand::kRun, "/media/show"},
      {{"--content=show", "--yes"}, EntryCommand::kRun, "show"},
      {{"--version"}, EntryCommand::kVersion, ""},
      // --help wins over --version wherever it stands.
      {{"--version", "--help"}, EntryCommand::kHelp, ""},
      {{"--content"}, EntryCommand::kBadCommandLine, "--content needs a value"},
      {{"--content="}, EntryCommand::kBadCommandLine, "--content needs a folder"},
      {{"--version=2"}, EntryCommand::kBadCommandLine, "'--version' takes no value"},
  };
  for (const Case& c : cases) {
    EntryOptions options;
    std::string error;
    const EntryCommand command = parse(c.args, options, error);
    EXPECT_EQ(command, c.command) << error;
    // For refused lines the third column holds part of the error text instead of a folder.
    if (command == EntryCommand::kBadCommandLine) {
      EXPECT_NE(error.find(c.contentFolder), std::string::npos) << error;
    } else {
      // Help and version rows leave contentFolder at its empty default.
      EXPECT_EQ(options.contentFolder, c.contentFolder);
    }
  }
  const std::string usage = krv::entryUsage();
  EXPECT_NE(usage.find("--content DIR"), std::string::npos);
  EXPECT_NE(usage.find("--version"), std::string::npos);
}

}  // namespace
