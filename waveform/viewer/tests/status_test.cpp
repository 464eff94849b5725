/*
 * Runs the viewer's message boxes and its status window without a user. A hook in the platform
 * test kit receives the box requests; the fixture records them in seen and replies from answers,
 * so a test queues its replies, calls the routine and then reads the record. The status window
 * tests check the globals gStatusWindow, gStatusWindowUsers and gStatusText, whose state would
 * carry over into the next test if the fixture did not close the window. Key presses are posted to
 * the window and take effect once PumpMessages runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "viewer/messages.h"
#include "viewer/status.h"

using namespace wv;

namespace {

class ViewerBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds this, so the hook must be gone before the fixture is destroyed; TearDown
    // removes it.
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen.push_back(r);
      // With nothing queued a box is answered IDOK, so tests that look only at texts need no
      // replies. Queued replies are used once each, front first.
      if (answers.empty()) return std::string("IDOK");
      std::string a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  void TearDown() override {
    // One call closes the window however many shows are still open, so a test may end with them
    // unbalanced.
    CloseStatusWindow();
    plat::testkit::SetHook(nullptr);
  }
  std::vector<plat::testkit::Request> seen;
  std::vector<std::string> answers;
};

TEST_F(ViewerBoxes, CaptionsStylesAndAnswers) {
  ShowViewerError(0, "Cannot open file %s", "a.out");
  ShowViewerWarning("careful");
  ShowViewerInfo("done %d", 3);
  ShowDialogFailure();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].caption, "Kelvane - Error");
  EXPECT_EQ(seen[0].text, "Cannot open file a.out");
  EXPECT_EQ(seen[0].style & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(seen[1].caption, "Kelvane - Warning");
  EXPECT_EQ(seen[2].caption, "Kelvane");
  EXPECT_EQ(seen[2].text, "done 3");
  EXPECT_EQ(seen[3].caption, "Kelvane - System Error");
  EXPECT_EQ(seen[3].text, "Unable to display dialog");

  // The result is 1 for yes or OK, 0 for no and -1 for cancel.
  struct Case { int kind; const char* answer; int result; UINT buttons; };
  const Case cases[] = {{2, "IDCANCEL", -1, MB_YESNOCANCEL}, {2, "IDNO", 0, MB_YESNOCANCEL}, {0, "IDYES", 1, MB_YESNO},
                        {1, "IDOK", 1, MB_OKCANCEL},         {1, "IDCANCEL", -1, MB_OKCANCEL}};
  for (const Case& c : cases) {
    answers = {c.answer};
    seen.clear();
    EXPECT_EQ(AskViewerQuestion(c.kind, "Go on?"), c.result) << c.kind << c.answer;
    ASSERT_EQ(seen.size(), 1u);
    // The low four bits of a box style hold the button set; the mask drops the icon bits above
    // them.
    EXPECT_EQ(seen[0].style & 0xF, c.buttons);
    EXPECT_EQ(seen[0].caption, "Kelvane");
  }
}

TEST_F(ViewerBoxes, LongTextsAreCutNotOverrun) {
  std::string big(5000, 'x');
  ShowViewerInfo("%s", big.c_str());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text.size(), 1023u);
  UpdateStatusText("%s", big.c_str());
  EXPECT_EQ(std::string(gStatusText).size(), 255u);
}

TEST_F(ViewerBoxes, FatalErrorEndsTheMessageLoop) {
  // The first argument comes back as the exit code: the 3 passed here is expected in wParam of
  // WM_QUIT.
  EXPECT_EQ(ShowViewerError(3, "Out of everything"), 0);
  EXPECT_EQ(seen.back().caption, "Kelvane - Fatal Error");
  MSG msg{};
  bool quit = false;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(msg.wParam, 3u);
    }
  EXPECT_TRUE(quit);
}

TEST_F(ViewerBoxes, StatusWindowNestsAndSizes) {
  ShowStatusText("Reading file...");
  ASSERT_NE(gStatusWindow, nullptr);
  // Kept to tell reuse from re-creation, and to check after the last EndStatusText that the window
  // itself is destroyed, not just the global cleared.
  HWND first = gStatusWindow;
  ShowStatusText("Searching .PRINT data...");
  EXPECT_EQ(gStatusWindow, first);
  EXPECT_EQ(gStatusWindowUsers, 2);
  EXPECT_EQ(EndStatusText(), 1);
  EXPECT_TRUE(IsWindow(first));
  EXPECT_EQ(EndStatusText(), 0);
  EXPECT_EQ(gStatusWindow, nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(EndStatusText(), 0);  // already closed: stays closed
  EXPECT_EQ(gStatusWindowUsers, 0);

  // Zero width and height select the default size, 250 by 90. The second sized call resizes the
  // open window and also counts as a second user.
  ShowStatusTextSized(0, 0, "Data block %d", 1);
  ASSERT_NE(gStatusWindow, nullptr);
  RECT r{};
  GetWindowRect(gStatusWindow, &r);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.bottom - r.top, 90);
  ShowStatusTextSized(300, 120, "Data block %d", 2);
  GetWindowRect(gStatusWindow, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(gStatusWindowUsers, 2);
  EXPECT_STREQ(gStatusText, "Data block 2");
  EXPECT_EQ(CloseStatusWindow(), 0);
  EXPECT_EQ(gStatusWindow, nullptr);
}

TEST_F(ViewerBoxes, StatusNoticesKeptAsTextMakeNoWindowAndNestTheSame) {
  // Only EXPECT checks stand between here and the line that sets the flag back to 1, so a failed
  // check cannot leave it at 0 for later tests.
  gStatusNoticeWindows = 0;
  ShowStatusText("Reading file...");
  ShowStatusTextSized(300, 120, "Data block %d", 3);
  UpdateStatusText("Data block %d", 4);
  EXPECT_EQ(gStatusWindow, nullptr);
  EXPECT_EQ(gStatusWindowUsers, 2);
  EXPECT_STREQ(gStatusText, "Data block 4");
  EXPECT_EQ(EndStatusText(), 1);
  EXPECT_EQ(EndStatusText(), 0);
  EXPECT_EQ(gStatusWindowUsers, 0);
  gStatusNoticeWindows = 1;
  ShowStatusText("Reading file...");
  EXPECT_NE(gStatusWindow, nullptr);
  EXPECT_EQ(CloseStatusWindow(), 0);
}

TEST_F(ViewerBoxes, StatusTextIsDrawnInsideTheMarginOnGrey) {
  // The text goes through "%s" because its own "50% of" would otherwise be read as a conversion
  // with no argument.
  ShowStatusText("%s", "Reading SPICE3 RAW file...\nVars=100  Data points=1342177\nLoad data 50% of a line long enough to wrap");
  ASSERT_NE(gStatusWindow, nullptr);
  RECT client{};
  GetClientRect(gStatusWindow, &client);
  HDC dc = GetDC(gStatusWindow);
  ASSERT_NE(dc, nullptr);
  auto dark = [](COLORREF c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; };
  int inMargin = 0, inText = 0, textRows = 0;
  for (int y = 0; y < client.bottom; ++y) {
    bool rowHasText = false;
    for (int x = 0; x < client.right; ++x) {
      // The margin is ten pixels on each side: x = 9 belongs to it, x = 10 does not.
      bool margin = x < 10 || y < 10 || x >= client.right - 10 || y >= client.bottom - 10;
      if (!dark(GetPixel(dc, x, y))) continue;
      if (margin) ++inMargin;
      else { ++inText; rowHasText = true; }
    }
    if (rowHasText) ++textRows;
  }
  // Pixel (2, 2) lies in the margin, where no text is allowed, so it shows the background.
  COLORREF face = GetPixel(dc, 2, 2);
  ReleaseDC(gStatusWindow, dc);
  EXPECT_EQ(inMargin, 0);
  EXPECT_GT(inText, 50);
  EXPECT_GT(textRows, 30) << "three or more lines of text";
  EXPECT_EQ(GetRValue(face), GetGValue(face));
  EXPECT_GT(GetRValue(face), 150);  // light grey
  EXPECT_LT(GetRValue(face), 255);
}

TEST_F(ViewerBoxes, EscapeInCancelModeAsksOnceAPress) {
  ShowStatusText("Plotting...");
  // IDNO goes to the first Escape. The second Escape, pumped in plain mode, uses up no reply, so
  // IDYES is still there for the right click.
  answers = {"IDNO", "IDYES"};
  gPlotCancelRequested = 0;
  PostMessage(gStatusWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  PumpMessages(1);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "Cancel plotting in progress?");
  EXPECT_EQ(gPlotCancelRequested, 0);
  PostMessage(gStatusWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  PumpMessages(0);  // plain mode: no question
  EXPECT_EQ(seen.size(), 1u);
  PostMessage(gStatusWindow, WM_RBUTTONDOWN, 0, 0);
  PumpMessages(1);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(gPlotCancelRequested, 1);
}

}  // namespace
