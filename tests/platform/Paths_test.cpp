// Path helpers: both separators, extensions only in the file-name part,
// names kept byte for byte.

#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using platform::fileNamePart;
using platform::nativePath;
using platform::replaceExtension;

// One table row: an input path and the file-name part expected from it.
struct FileNameCase {
  std::string path;
  std::string fileName;
};

class FileNamePart : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(FileNamePart, FollowsTheLastSeparator) {
  // The path is streamed so a failing row can be told apart from the others.
  EXPECT_EQ(fileNamePart(GetParam().path), GetParam().fileName) << "path \"" << GetParam().path << "\"";
}

// Rows cover mixed separators, no separator, an empty path, a trailing separator giving an empty
// name, a double leading backslash, kept letter case, an embedded NUL and non-ASCII bytes. The
// length-taking std::string constructor is needed so the NUL counts as part of the path.
INSTANTIATE_TEST_SUITE_P(
    Table, FileNamePart,
    ::testing::Values(FileNameCase{"demo\\loading.jpg", "loading.jpg"}, FileNameCase{"demo/loading.jpg", "loading.jpg"},
                      FileNameCase{"a\\b/c\\d.png", "d.png"}, FileNameCase{"a/b\\c/d.png", "d.png"},
                      FileNameCase{"plain.jpg", "plain.jpg"}, FileNameCase{"", ""}, FileNameCase{"dir\\", ""},
                      FileNameCase{"/", ""}, FileNameCase{"\\\\server\\share\\x", "x"},
                      FileNameCase{"C:\\textures\\Wall.JPG", "Wall.JPG"},
                      FileNameCase{std::string("a\\b\0c", 5), std::string("b\0c", 3)},
                      FileNameCase{"\xff\xfe\\\x80.x", "\x80.x"}));

// One table row: a path, the new extension with its dot, and the path expected back.
struct ExtensionCase {
  std::string path;
  std::string extension;
  std::string result;
};

class ReplaceExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ReplaceExtension, ReplacesAfterTheLastDotOfTheFileName) {
  EXPECT_EQ(replaceExtension(GetParam().path, GetParam().extension), GetParam().result)
      << "path \"" << GetParam().path << "\"";
}

// A dot in a directory part is ignored, so "dir.v2\\name" gains the extension rather than losing
// "v2\\name". A leading dot counts as an extension (".profile" becomes ".x"). A trailing dot is
// replaced. An empty extension strips the old one.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceExtension,
    ::testing::Values(ExtensionCase{"demo\\wall.tga", ".jpg", "demo\\wall.jpg"},
                      ExtensionCase{"demo/wall.tga", ".jpg", "demo/wall.jpg"},
                      ExtensionCase{"a.b.c", ".d", "a.b.d"},
                      ExtensionCase{"dir.v2\\name", ".png", "dir.v2\\name.png"},
                      ExtensionCase{"dir.v2/name", ".png", "dir.v2/name.png"},
                      ExtensionCase{"name", ".png", "name.png"}, ExtensionCase{".profile", ".x", ".x"},
                      ExtensionCase{"name.", ".png", "name.png"}, ExtensionCase{"", ".png", ".png"},
                      ExtensionCase{"dir\\", ".png", "dir\\.png"}, ExtensionCase{"Wall.JPG", "", "Wall"},
                      ExtensionCase{std::string("a\0b.c", 5), ".d", std::string("a\0b.d", 5)}));

TEST(NativePath, TurnsBackslashesIntoSlashes) {
  EXPECT_EQ(nativePath("demo\\loading.jpg"), "demo/loading.jpg");
  EXPECT_EQ(nativePath("./demo/x\\y"), "./demo/x/y");
  EXPECT_EQ(nativePath(""), "");
}

TEST(NativePath, KeepsEveryOtherByte) {
  std::string all;
  // All 256 byte values, NUL included, since push_back puts each char into the string regardless
  // of its value.
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string native = nativePath(all);
  ASSERT_EQ(native.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    // Only a backslash may change, and only into a slash; the size check above rules out bytes
    // being dropped or added.
    EXPECT_EQ(native[i], all[i] == '\\' ? '/' : all[i]) << "byte " << i;
  }
}

TEST(OpenFile, OpensANameWrittenWithBackslashes) {
  // The process id in the directory name keeps runs of this test in separate processes out of each
  // other's files.
  auto dir = std::filesystem::temp_directory_path() / ("krv_paths_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "demo");
  {
    FILE* file = std::fopen((dir / "demo" / "loading.jpg").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("picture", file);
    std::fclose(file);
  }
  // dir.string() uses slashes; the tail uses backslashes, so openFile has to handle both
  // separators in one name to find the file.
  std::string windowsName = dir.string() + "\\demo\\loading.jpg";
  FILE* file = platform::openFile(windowsName, "rb");
  ASSERT_NE(file, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, 7, file), 7u);
  EXPECT_STREQ(text, "picture");
  std::fclose(file);
  // A name that leads to no file gives nullptr.
  EXPECT_EQ(platform::openFile(dir.string() + "\\demo\\missing.jpg", "rb"), nullptr);
  // A name with a NUL at the front also gives nullptr.
  EXPECT_EQ(platform::openFile(std::string("\0junk", 5), "rb"), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
