// The INI reader: defaults, case, and any bytes at all.

#include "platform/Ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using platform::findIniValue;
using platform::iniIntValue;
using platform::readIniInt;
using platform::readIniString;

// A file under the temporary directory, removed afterwards.
class TempFile {
 public:
  // Names the file from the process id and a per-process counter, so parallel test processes and
  // several files in one test do not collide. Writing in binary mode keeps CR, LF and NUL bytes
  // exactly as given.
  explicit TempFile(const std::string& bytes) {
    path_ = (std::filesystem::temp_directory_path() /
             ("krv_ini_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".ini"))
                .string();
    FILE* file = std::fopen(path_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // Removes the file when the object goes out of scope, including when a test fails early.
  ~TempFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  // Inline static, so one counter is shared by every TempFile in the process.
  static inline int counter = 0;
  std::string path_;
};

// Uses CRLF line ends, as a file written on Windows would have.
const std::string kShowIni = "[Windrose]\r\nFreq=85\r\n";

// A file that cannot be opened gives the caller's default, for string reads as well as integer
// reads.
TEST(IniDefaults, MissingFileGivesTheDefault) {
  EXPECT_EQ(readIniInt("/nonexistent/dir/Windrose.ini", "Windrose", "Freq", 60), 60);
  EXPECT_EQ(readIniString("/nonexistent/dir/Windrose.ini", "Windrose", "Freq", "none"), "none");
}

TEST(IniDefaults, MissingSectionGivesTheDefault) {
  TempFile file("[Other]\nFreq=75\n");
  EXPECT_EQ(readIniInt(file.path(), "Windrose", "Freq", 60), 60);
}

TEST(IniDefaults, MissingKeyGivesTheDefault) {
  TempFile file("[Windrose]\nRate=75\n");
  EXPECT_EQ(readIniInt(file.path(), "Windrose", "Freq", 60), 60);
}

TEST(IniDefaults, EmptyFileGivesTheDefault) {
  TempFile file("");
  EXPECT_EQ(readIniInt(file.path(), "Windrose", "Freq", 60), 60);
}

TEST(IniRead, ReadsTheShowsKey) {
  TempFile file(kShowIni);
  EXPECT_EQ(readIniInt(file.path(), "Windrose", "Freq", 60), 85);
  EXPECT_EQ(readIniString(file.path(), "Windrose", "Freq", ""), "85");
}

// Every '/' in the path becomes a backslash; the reader must still open the same file.
TEST(IniRead, PathWithBackslashesIsOpened) {
  TempFile file(kShowIni);
  std::string windowsStyle = file.path();
  for (char& c : windowsStyle) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(readIniInt(windowsStyle.c_str(), "Windrose", "Freq", 60), 85);
}

TEST(IniRead, SectionAndKeyIgnoreCase) {
  TempFile file("[wInDrOsE]\nfREQ=72\n");
  EXPECT_EQ(readIniInt(file.path(), "Windrose", "Freq", 60), 72);
  EXPECT_EQ(readIniInt(file.path(), "WINDROSE", "FREQ", 60), 72);
}

// Case folding applies only to section and key names; the value comes back exactly as written.
TEST(IniRead, ValuesAreNotCaseFolded) {
  EXPECT_EQ(findIniValue("[s]\nk=MixedCase\n", "S", "K"), "MixedCase");
}

// A key counts only under its own header. A key placed before any header belongs to no section.
TEST(IniRead, KeysOfOtherSectionsAreNotFound) {
  EXPECT_EQ(findIniValue("[a]\nk=1\n[b]\nj=2\n", "b", "k"), std::nullopt);
  EXPECT_EQ(findIniValue("k=1\n[b]\n", "b", "k"), std::nullopt);  // before any section
}

// In a section with the key, the first occurrence wins and later sections of the same name are
// ignored. When the first matching section lacks the key, the search goes on to a later one, in
// any case.
TEST(IniRead, FirstOccurrenceWins) {
  EXPECT_EQ(findIniValue("[s]\nk=1\nk=2\n[s]\nk=3\n", "s", "k"), "1");
  EXPECT_EQ(findIniValue("[s]\n[t]\n[S]\nk=3\n", "s", "k"), "3");
}

// Whitespace around names and values is trimmed. A matching pair of quotes, single or double, is
// stripped, and spaces inside it are kept. An unmatched quote stays in the value. Lines starting
// with ';' are comments, and a leading UTF-8 byte-order mark is skipped.
TEST(IniRead, SpacesQuotesAndComments) {
  EXPECT_EQ(findIniValue("  [ s ]  \n\t k \t=\t v w \t\n", "s", "k"), "v w");
  EXPECT_EQ(findIniValue("[s]\nk=\"quoted \"\n", "s", "k"), "quoted ");
  EXPECT_EQ(findIniValue("[s]\nk='x'\n", "s", "k"), "x");
  EXPECT_EQ(findIniValue("[s]\nk=\"half\n", "s", "k"), "\"half");
  EXPECT_EQ(findIniValue("[s]\n;k=1\nk=2\n", "s", "k"), "2");
  EXPECT_EQ(findIniValue("[s]\nk\n", "s", "k"), "");  // no '=': an empty value
  EXPECT_EQ(findIniValue("\xEF\xBB\xBF[s]\nk=1", "s", "k"), "1");  // byte-order mark, no final line feed
}

TEST(IniRead, UnterminatedHeaderIsAnOrdinaryLine) {
  // "[t" stays in section s, so k after it is still found there.
  EXPECT_EQ(findIniValue("[s]\n[t\nk=1\n", "s", "k"), "1");
  EXPECT_EQ(findIniValue("[s]\n[t\nk=1\n", "t", "k"), std::nullopt);
  // The name runs to the last ']'.
  EXPECT_EQ(findIniValue("[a]b]\nk=1\n", "a]b", "k"), "1");
}

// One row of the iniIntValue table.
struct IntCase {
  const char* value;
  int expected;  // with default -7
};

class IniIntValue : public ::testing::TestWithParam<IntCase> {};

// Each row is parsed with default -7, so a row expecting -7 means the value was rejected.
TEST_P(IniIntValue, ReadsLeadingDigitsOrDefaults) {
  EXPECT_EQ(iniIntValue(GetParam().value, -7), GetParam().expected) << "value \"" << GetParam().value << "\"";
}

// Leading whitespace and one sign are allowed, and digits are read up to the first non-digit:
// "60Hz" gives 60 and "0x10" gives 0. No digits gives the default. So does any value outside int,
// such as 2147483648 or -2147483649, rather than a wrapped number.
INSTANTIATE_TEST_SUITE_P(
    Table, IniIntValue,
    ::testing::Values(IntCase{"60", 60}, IntCase{"  75", 75}, IntCase{"\t85\t", 85}, IntCase{"+100", 100},
                      IntCase{"-3", -3}, IntCase{"60Hz", 60}, IntCase{"12 34", 12}, IntCase{"007", 7},
                      IntCase{"0x10", 0}, IntCase{"", -7}, IntCase{"   ", -7}, IntCase{"abc", -7},
                      IntCase{"-", -7}, IntCase{"+", -7}, IntCase{"- 5", -7}, IntCase{"--5", -7},
                      IntCase{"2147483647", INT_MAX}, IntCase{"-2147483648", INT_MIN},
                      IntCase{"2147483648", -7}, IntCase{"-2147483649", -7},
                      IntCase{"99999999999999999999999999", -7}, IntCase{"\x80\xff", -7}));

// Inputs that must never break the reader; each answers the default.
struct JunkCase {
  const char* name;
  std::string bytes;
};

// A string literal with its embedded NUL bytes, without the final one.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::vector<JunkCase> junkCases() {
  // 4 << 20 makes 4 MiB of 'x' with no line end at all.
  std::string hugeLine(4 << 20, 'x');
  std::string manyLines;
  // 100000 sections, none of them named Windrose, each holding an empty k.
  for (int i = 0; i < 100000; ++i) manyLines += "[s" + std::to_string(i) + "]\nk=\n";
  std::string binary;
  // The pattern is fixed, so any failure on it repeats from run to run.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  // Each case has the Windrose/Freq pair damaged or absent. Examples are a NUL inside the key or
  // value, a header never closed, or 4294967356, which is past the int range.
  return {
      {"nul bytes", bytes("[Windrose]\0Freq=85\n\0\0")},
      {"nul in key", bytes("[Windrose]\nFr\0eq=85\n")},
      {"nul in value", bytes("[Windrose]\nFreq=\0" "85\n")},
      {"binary junk", binary},
      {"huge line", hugeLine},
      {"huge header", "[" + hugeLine},
      {"huge value", "[Windrose]\nFreq=" + hugeLine},
      {"huge number", "[Windrose]\nFreq=" + std::string(100000, '9')},
      {"many sections", manyLines},
      {"unterminated header", "[Windrose\nFreq=85\n"},
      {"header only", "[Windrose]"},
      {"key without value", "[Windrose]\nFreq="},
      {"key without equals", "[Windrose]\nFreq"},
      {"only brackets", "[[[[]]]]\n]]]][[[[\n"},
      {"only separators", "\n\r\n\r\r\n=\n==\n"},
      {"garbage value", "[Windrose]\nFreq=fast\n"},
      {"out of range", "[Windrose]\nFreq=4294967356\n"},
      {"sign only", "[Windrose]\nFreq=-\n"},
      {"high bytes", "[Windrose\xff]\nFreq\xff=85\n"},
  };
}

// Each case is read both from a file and from memory, and both paths must give the default 60.
TEST(IniJunk, NeverBreaksAndGivesTheDefault) {
  for (const JunkCase& junk : junkCases()) {
    TempFile file(junk.bytes);
    EXPECT_EQ(readIniInt(file.path(), "Windrose", "Freq", 60), 60) << junk.name;
    EXPECT_EQ(iniIntValue(findIniValue(junk.bytes, "Windrose", "Freq").value_or(""), 60), 60) << junk.name;
  }
}

// Cutting the text just after "Freq = 8" yields 8. Any cut before that point leaves the key
// unfound and gives 60.
TEST(IniJunk, EveryPrefixOfAValidFileIsRead) {
  const std::string text = "; settings\r\n[Other]\r\nFreq=1\r\n[Windrose]\r\nFreq = 85\r\nName=\"x\"\r\n";
  for (size_t length = 0; length <= text.size(); ++length) {
    std::string prefix = text.substr(0, length);
    int freq = iniIntValue(findIniValue(prefix, "Windrose", "Freq").value_or(""), 60);
    // Either not there yet (60), a partial number (8), or the whole one.
    EXPECT_TRUE(freq == 60 || freq == 8 || freq == 85) << "prefix of " << length << " bytes gave " << freq;
  }
}

// Each byte is set in turn to a NUL, a syntax character or 0xff. The result may be the default or
// a damaged value, so the only check is that nothing negative comes out.
TEST(IniJunk, EveryByteFlipOfAValidFileIsRead) {
  const std::string text = "[Windrose]\nFreq=85\n";
  for (size_t at = 0; at < text.size(); ++at) {
    for (int value : std::initializer_list<int>{0, '[', ']', '=', '\n', '\r', ';', 0xff}) {
      std::string changed = text;
      changed[at] = static_cast<char>(value);
      int freq = iniIntValue(findIniValue(changed, "Windrose", "Freq").value_or(""), 60);
      EXPECT_GE(freq, 0) << "byte " << at << " set to " << value;
    }
  }
}

}  // namespace
