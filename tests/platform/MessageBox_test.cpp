// The message-box seam: an installed function answers instead of a box.

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;

class MessageBoxSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    setMessageBoxAnswerer([this](const MessageBoxRequest& request) {
      asked.push_back(request);
      return answer;
    });
  }
  void TearDown() override { setMessageBoxAnswerer({}); }

  std::vector<MessageBoxRequest> asked;
  int answer = IDOK;
};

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

TEST_F(MessageBoxSeam, NullTextsBecomeEmpty) {
  messageBox(nullptr, nullptr, nullptr, MB_OK);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "");
  EXPECT_EQ(asked[0].text, "");
}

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
