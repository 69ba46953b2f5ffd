// The message-box seam: an installed function answers instead of a box.

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Each test installs an answerer that records each request and returns answer. TearDown installs
// an empty one, so later tests take the real path again.
class MessageBoxSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this, so it must not outlive the fixture; TearDown clearing it keeps
    // that true.
    setMessageBoxAnswerer([this](const MessageBoxRequest& request) {
      asked.push_back(request);
      return answer;
    });
  }
  void TearDown() override { setMessageBoxAnswerer({}); }

  std::vector<MessageBoxRequest> asked;
  int answer = IDOK;
};

// A null owner window shows up as hasOwner false. The flags reach the answerer unchanged.
TEST_F(MessageBoxSeam, RecordsTheDisclaimerAndAnswersCancel) {
  answer = IDCANCEL;
  EXPECT_EQ(messageBox(nullptr, "We have to warn you", "DISCLAIMER", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "DISCLAIMER");
  EXPECT_EQ(asked[0].text, "We have to warn you");
  EXPECT_EQ(asked[0].flags, MB_YESNOCANCEL | MB_DEFBUTTON3);
  EXPECT_FALSE(asked[0].hasOwner);
}

TEST_F(MessageBoxSeam, AnswersEachBoxInTurn) {
  answer = IDYES;
  EXPECT_EQ(messageBox(nullptr, "a", "b", MB_YESNOCANCEL), IDYES);
  answer = IDNO;
  EXPECT_EQ(messageBox(nullptr, "c", "d", MB_YESNOCANCEL), IDNO);
  answer = IDOK;
  EXPECT_EQ(messageBox(nullptr, "Unable to create a window", "Windrose", MB_OK | MB_ICONERROR), IDOK);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2].flags, MB_OK | MB_ICONERROR);
}

// Null text and caption reach the answerer as empty strings rather than null.
TEST_F(MessageBoxSeam, NullTextsBecomeEmpty) {
  messageBox(nullptr, nullptr, nullptr, MB_OK);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "");
  EXPECT_EQ(asked[0].text, "");
}

// A box that cannot be shown answers its default button and says on
// standard error what it would have shown and why.
TEST_F(MessageBoxSeam, UnshownBoxAnswersItsDefaultButtonAndSaysWhy) {
  struct Case {
    uint32_t flags;
    int expected;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL, IDYES},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // past the buttons: the first one
  };
  // An answerer returning kBoxNotShown makes messageBox fall back to the default button named by
  // the MB_DEFBUTTONn bits. A default past the last button, such as button 3 of OK/Cancel, gives
  // the first button.
  answer = kBoxNotShown;
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(messageBox(nullptr, "We have to warn you", "DISCLAIMER", c.flags), c.expected) << c.flags;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("DISCLAIMER"), std::string::npos) << said;
    EXPECT_NE(said.find("We have to warn you"), std::string::npos) << said;
    EXPECT_NE(said.find("could not be shown"), std::string::npos) << said;
  }
}

// Without any display SDL cannot show the box: the real path answers the
// default button too, and says why.
TEST(MessageBoxWithoutDisplay, AnswersTheDefaultButtonAndSaysWhy) {
  // An empty answerer forces the real path. DISPLAY and WAYLAND_DISPLAY are unset for this one
  // call and restored before any check runs, so a failing check cannot leave the process without
  // them.
  setMessageBoxAnswerer({});
  struct SavedVariable {
    const char* name;
    std::string value;
    bool set;
  };
  SavedVariable saved[] = {{"DISPLAY", "", false}, {"WAYLAND_DISPLAY", "", false}};
  for (SavedVariable& variable : saved) {
    if (const char* value = std::getenv(variable.name)) {
      variable.value = value;
      variable.set = true;
    }
    ::unsetenv(variable.name);
  }
  ::testing::internal::CaptureStderr();
  const int answer = messageBox(nullptr, "text of the box", "Windrose", MB_YESNOCANCEL | MB_DEFBUTTON3);
  const std::string said = ::testing::internal::GetCapturedStderr();
  for (const SavedVariable& variable : saved) {
    if (variable.set) ::setenv(variable.name, variable.value.c_str(), 1);
  }
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_NE(said.find("Windrose"), std::string::npos) << said;
  EXPECT_NE(said.find("text of the box"), std::string::npos) << said;
  EXPECT_NE(said.find("could not be shown"), std::string::npos) << said;
}

// These values must equal the Win32 ones, since callers compare results and build flags with them.
TEST(MessageBoxIds, KeepTheSystemsValues) {
  EXPECT_EQ(IDOK, 1);
  EXPECT_EQ(IDCANCEL, 2);
  EXPECT_EQ(IDYES, 6);
  EXPECT_EQ(IDNO, 7);
  EXPECT_EQ(MB_YESNOCANCEL, 3u);
  EXPECT_EQ(MB_ICONERROR, 0x10u);
  EXPECT_EQ(MB_DEFBUTTON3, 0x200u);
}

}  // namespace

// wrapMessageText breaks at spaces so that lines stay within columns. For example, "one two three
// four" at 9 gives "one two" (7), since adding " three" would exceed 9. A word longer than columns
// stands alone on its line, and existing newlines and tabs are kept.
TEST(MessageBoxText, LongLinesWrapAtSpacesAndShortOnesStay) {
  struct Case {
    const char* text;
    size_t columns;
    const char* shown;
  } cases[] = {
      {"short line", 20, "short line"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"first paragraph is long\n\n\t- item", 10, "first\nparagraph\nis long\n\n\t- item"},
      {"unbreakableword and more", 5, "unbreakableword\nand\nmore"},
      {"", 10, ""},
      {"ends with newline\n", 40, "ends with newline\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::wrapMessageText(c.text, c.columns), c.shown) << '"' << c.text << '"';
}
