// The font dialog answered by the test hook and by script lines.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "platform/commdlg.h"
#include "platform/testkit.h"

namespace {

namespace fs = std::filesystem;

// Runs ChooseFont without a person at the dialog and checks the return value, the LOGFONT and the
// last transcript entry. SetUp builds a valid request around font_ and keeps an untouched copy in
// start_, so a refused or cancelled dialog can be told from an accepted one. Answers come either
// from the hook that Answer installs, which also records the requests, or from a loaded script.
// TearDown removes the hook, because it points back into the fixture.
class GuiFontDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testkit::ClearTranscript();
    // Zeroing the whole record, the tail of lfFaceName included, gives SameAsStart's byte
    // comparison known bytes on both sides.
    std::memset(&start_, 0, sizeof start_);
    start_.lfHeight = -24;
    start_.lfWeight = FW_NORMAL;
    start_.lfCharSet = ANSI_CHARSET;
    start_.lfQuality = PROOF_QUALITY;
    start_.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(start_.lfFaceName, "Arial", LF_FACESIZE - 1);
    font_ = start_;
    std::memset(&cf_, 0, sizeof cf_);
    cf_.lStructSize = sizeof cf_;
    cf_.lpLogFont = &font_;
    cf_.Flags = CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST;
  }
  void TearDown() override {
    plat::testkit::SetHook(nullptr);
    plat::testkit::LoadScript("");
  }
  // Answers every font dialog with the given text (empty: no answer) and keeps the requests.
  void Answer(std::string answer) {
    plat::testkit::SetHook([this, answer](const plat::testkit::Request& r) -> std::optional<std::string> {
      requests_.push_back(r);
      if (answer.empty()) return std::nullopt;
      return answer;
    });
  }
  bool SameAsStart() const { return std::memcmp(&font_, &start_, sizeof font_) == 0; }

  LOGFONT start_{};
  LOGFONT font_{};
  CHOOSEFONT cf_{};
  std::vector<plat::testkit::Request> requests_;
};

TEST_F(GuiFontDialogTest, AnsweredFontFillsTheLogFont) {
  struct Case {
    const char* answer;
    const char* face;
    LONG height;  // character height at 96 dots per inch
    LONG weight;
    BYTE italic;
    int tenths;
    WORD type;
  };
  // Heights are points times 96/72, rounded and negated: 10 points give 13.33 and so -13, with
  // iPointSize 100. Style words are taken in either letter case.
  const Case cases[] = {
      {"Times New Roman 12 bold italic", "Times New Roman", -16, FW_BOLD, 1, 120,
       SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE},
      {"Arial 9", "Arial", -12, FW_NORMAL, 0, 90, SCREEN_FONTTYPE | REGULAR_FONTTYPE},
      {"Courier New 10 italic", "Courier New", -13, FW_NORMAL, 1, 100,
       SCREEN_FONTTYPE | REGULAR_FONTTYPE | ITALIC_FONTTYPE},
      {"Liberation Sans 36 BOLD", "Liberation Sans", -48, FW_BOLD, 0, 360, SCREEN_FONTTYPE | BOLD_FONTTYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Starts each case from a fresh record, so a bold or italic left by the case before can't pass
    // for this one's result; SetUp leaves requests_ alone, hence the separate clear.
    SetUp();
    requests_.clear();
    Answer(c.answer);
    ASSERT_EQ(ChooseFont(&cf_), TRUE);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].kind, "font");
    EXPECT_EQ(requests_[0].caption, "Font");
    EXPECT_STREQ(font_.lfFaceName, c.face);
    EXPECT_EQ(font_.lfHeight, c.height);
    EXPECT_EQ(font_.lfWeight, c.weight);
    EXPECT_EQ(font_.lfItalic, c.italic);
    EXPECT_EQ(cf_.iPointSize, c.tenths);
    EXPECT_EQ(cf_.nFontType, c.type);
    // Started from the caller's LOGFONT: what the dialog does not choose is kept.
    EXPECT_EQ(font_.lfQuality, PROOF_QUALITY);
    EXPECT_EQ(font_.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    // The entry is written in a fixed form, not copied from the answer: 36 BOLD is recorded as 36
    // bold.
    EXPECT_EQ(plat::testkit::Transcript().back(), std::string("font|Font|") + c.face + " " +
                                                      std::to_string(c.tenths / 10) + (c.weight == FW_BOLD ? " bold" : "") +
                                                      (c.italic ? " italic" : ""));
    // The chosen description makes a font.
    HFONT made = CreateFontIndirect(&font_);
    EXPECT_NE(made, nullptr);
    DeleteObject(made);
  }
}

TEST_F(GuiFontDialogTest, CancelAndNoAnswerLeaveTheFont) {
  Answer("CANCEL");
  EXPECT_EQ(ChooseFont(&cf_), FALSE);
  EXPECT_TRUE(SameAsStart());
  // Zero tells a cancelled dialog from a failed one, as ChooseFont returns FALSE for both.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(plat::testkit::Transcript().back(), "font|Font|CANCEL");

  Answer("");
  EXPECT_EQ(ChooseFont(&cf_), FALSE);
  EXPECT_TRUE(SameAsStart());
  EXPECT_EQ(plat::testkit::Transcript().back(), "font|Font|CANCEL|default");

  // A malformed hook answer counts as none.
  Answer("Arial");
  EXPECT_EQ(ChooseFont(&cf_), FALSE);
  EXPECT_TRUE(SameAsStart());
  EXPECT_EQ(plat::testkit::Transcript().back(), "font|Font|CANCEL|default");
}

TEST_F(GuiFontDialogTest, BadRecordsAreRefused) {
  Answer("Arial 12");
  cf_.lStructSize = sizeof cf_ - 4;
  EXPECT_EQ(ChooseFont(&cf_), FALSE);
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  cf_.lStructSize = sizeof cf_;
  cf_.lpLogFont = nullptr;
  EXPECT_EQ(ChooseFont(&cf_), FALSE);
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
  // Both bad records are refused before the hook is asked, so no request was recorded.
  EXPECT_TRUE(requests_.empty());
  // A size outside the caller's limits is not taken.
  cf_.lpLogFont = &font_;
  cf_.Flags |= CF_LIMITSIZE;
  // The answer Arial 12 is below the minimum of 14, so it is dropped and font_ stays as it was.
  cf_.nSizeMin = 14;
  cf_.nSizeMax = 20;
  EXPECT_EQ(ChooseFont(&cf_), FALSE);
  EXPECT_TRUE(SameAsStart());
}

TEST_F(GuiFontDialogTest, ScriptLinesAnswerInOrder) {
  fs::path script = fs::path(::testing::TempDir()) / ("fontdlg_" + std::to_string(getpid()) + ".txt");
  std::ofstream(script) << "answer font Liberation Serif 14 italic bold\n"
                           "answer font 12\n"
                           "answer font Arial\n"
                           "answer font Arial 0\n"
                           "answer font cancel\n";
  ASSERT_TRUE(plat::testkit::LoadScript(script.string()));
  fs::remove(script);
  // The middle three lines are rejected: one has no face, one no size, one a size of 0. Loading
  // still succeeds, and the good lines stay queued in order.
  EXPECT_EQ(plat::testkit::ScriptProblems().size(), 3u);

  ASSERT_EQ(ChooseFont(&cf_), TRUE);
  EXPECT_STREQ(font_.lfFaceName, "Liberation Serif");
  EXPECT_EQ(font_.lfHeight, -19);  // 14 points at 96 dots per inch: 18.67
  EXPECT_EQ(font_.lfWeight, FW_BOLD);
  EXPECT_EQ(font_.lfItalic, 1);
  EXPECT_EQ(plat::testkit::Transcript().back(), "font|Font|Liberation Serif 14 bold italic");

  // Undoes the first answer so that SameAsStart can judge the cancel.
  font_ = start_;
  EXPECT_EQ(ChooseFont(&cf_), FALSE);
  EXPECT_TRUE(SameAsStart());
  EXPECT_EQ(plat::testkit::Transcript().back(), "font|Font|CANCEL");
  // The script's answers are used up by now, so this call falls back to the default cancel.
  EXPECT_EQ(ChooseFont(&cf_), FALSE);
  EXPECT_EQ(plat::testkit::Transcript().back(), "font|Font|CANCEL|default");
}

}  // namespace
